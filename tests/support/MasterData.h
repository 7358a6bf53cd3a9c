#pragma once

#include "AppFixture.h"

#include "Connection.h"
#include "DataSet.h"

#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <memory>

class QWidget;

namespace mdtest {

// The program on a fresh database, its main window shown and adocnClothing open as after a
// log-in, plus a connection of its own that works behind the windows' back.
class Fixture {
public:
    Fixture();
    ~Fixture();

    apptest::App& app() { return *app_; }
    ui::ScriptedMessages& messages() { return app_->messages(); }
    db::Connection& other() { return *other_; }

    // Rows written straight into the tables; the id of the new node.
    int addArea(const QString& code, int parentId = 0, const QString& parentCode = {}, const QString& name = {});
    int addProductType(const QString& code, int parentId = 0, const QString& parentCode = {}, const QString& name = {});
    void addUnit(const QString& name);
    // The id of the new row.
    int addCustomer(const QString& code, const QString& name, const QString& areaCode, int areaId = 0);
    int addProduct(const QString& code, const QString& name, const QString& typeCode, int typeId = 0);

    QVariant scalar(const QString& sql, const db::Params& params = {}) { return other_->scalar(sql, params); }
    int count(const QString& table, const QString& where = {}, const db::Params& params = {});

    // Shows a window in the main window's area and makes sure it has the focus.
    static void show(QWidget* window);
    // Opens a window as its menu item does: the program's pointer to it set, then shown.
    template <class Window>
    static Window* open(QPointer<QWidget>& global)
    {
        auto* w = new Window;
        global = w;
        show(w);
        return w;
    }

private:
    int addNode(const QString& table, const QString& code, int parentId, const QString& parentCode, const QString& name);

    std::unique_ptr<apptest::App> app_;
    std::unique_ptr<db::Connection> other_;
};

// The codes (fCode) of the rows a dataset holds, sorted.
QStringList codes(const db::DataSet* set);

// A column's values in row order, trimmed; none while the dataset is closed.
QStringList column(const db::DataSet* set, const char* field);

// Types text into a widget key by key, whatever the characters.
void type(QWidget* widget, const QString& text);

// The engine's code for a unique-key violation as the connection reports it.
QString uniqueViolationCode();

} // namespace mdtest
