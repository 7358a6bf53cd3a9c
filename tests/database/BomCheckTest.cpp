/*
 * Checks the stored procedure pBomPartChedk against a small bill of materials seeded into tBOM.
 * Each case passes a parent and a part and compares the procedure's return value. The cases expect
 * 1 for a part already directly under the parent, 2 for a part that is the parent itself or one of
 * its ancestors, and 0 otherwise. Null inputs and a two-product cycle also expect 0.
 */
#include "DatabaseTest.h"

namespace {

class BomCheckTest : public DatabaseTest {
protected:
    void addBomLine(int parent, int part)
    {
        // Every line gets quantity 1, because the check only looks at which product sits under
        // which.
        con->execute(QStringLiteral("INSERT INTO tBOM (fParentID, fPartID, fQty) VALUES (:p, :c, 1)"),
                     {{"p", parent}, {"c", part}});
    }

    int check(const QVariant& parent, const QVariant& part)
    {
        db::StoredProc proc(con.get());
        proc.setProcedureName(QStringLiteral("pBomPartChedk;1"));
        proc.params()["@ParentID"].value = parent;
        proc.params()["@PartID"].value = part;
        proc.execProc();
        // The verdict is the procedure's return value, not a result set, so the procedure is
        // executed rather than opened.
        return proc.returnValue();
    }
};

TEST_F(BomCheckTest, TellsExistingPartsAncestorsAndAcceptableParts)
{
    // machine <- motor <- coil; a screw is free; a loop of two products elsewhere.
    const int machine = addProduct("M", "整机");
    const int motor = addProduct("MO", "电机");
    const int coil = addProduct("CO", "线圈");
    const int screw = addProduct("S", "螺丝");
    const int loopA = addProduct("LA", "甲");
    const int loopB = addProduct("LB", "乙");
    addBomLine(machine, motor);
    addBomLine(motor, coil);
    // These two lines make loopA and loopB each other's parent, so a walk up the ancestors from
    // either one comes back to where it started.
    addBomLine(loopA, loopB);
    addBomLine(loopB, loopA);

    const struct {
        const char* what;
        QVariant parent;
        QVariant part;
        int expected;
    } cases[] = {
        {"part already in the bill", motor, coil, 1},
        {"part is the parent", coil, motor, 2},
        {"part is the grandparent", coil, machine, 2},
        {"part is the product itself", coil, coil, 2},
        {"free part", machine, screw, 0},
        {"a part's part may go into its grandparent", machine, coil, 0},
        {"sibling in a cycle is in the bill", loopA, loopB, 1},
        {"cycle does not loop forever", loopA, screw, 0},
        {"no product", QVariant(), screw, 0},
        {"no part", machine, QVariant(), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(check(c.parent, c.part), c.expected) << c.what;
}

} // namespace
