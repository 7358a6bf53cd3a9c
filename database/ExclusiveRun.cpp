#include "ExclusiveRun.h"

#include "Connection.h"
#include "Errors.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace database {

namespace {

// PostgreSQL advisory locks are per database; the high word keeps clear of other users' keys.
qint64 advisoryKey(ExclusiveRun::Job job)
{
    return (qint64(0x676f6f64) << 32) | qint64(job);
}

QString busyText(ExclusiveRun::Job job)
{
    switch (job) {
    case ExclusiveRun::Job::ErpImport:
        return QStringLiteral("另一个工作站正在导入用友数据，请等它完成后再导入。");
    }
    return {};
}

QString fileSuffix(ExclusiveRun::Job job)
{
    switch (job) {
    case ExclusiveRun::Job::ErpImport:
        return QStringLiteral("-erpimport.lock");
    }
    return {};
}

bool onPostgres(const db::Connection& c)
{
    return c.engine().name() == QLatin1String("PostgreSQL");
}

} // namespace

ExclusiveRun::ExclusiveRun(db::Connection& connection, Job job) : connection_(connection), job_(job)
{
    connection_.ensureOpen();
    if (onPostgres(connection_)) {
        // Held by the session, not by a transaction: commits and rollbacks of the job keep it.
        held_ = connection_.scalar(QStringLiteral("SELECT pg_try_advisory_lock(:key)"), {{"key", advisoryKey(job)}})
                    .toBool();
        if (!held_)
            throw db::Exception(busyText(job));
        return;
    }
    // SQLite locks only the whole database, which the job must not keep from other workstations for
    // its whole run: a lock file of its own beside it. flock() belongs to the open file, so it also
    // keeps out a second connection of the same program, and the system drops it with the process.
    const QString file = connection_.engine().databaseFile(connection_.database());
    if (file.isEmpty())
        throw db::Exception(QStringLiteral("无法确定数据库文件，不能确认其他工作站是否正在进行同一操作。"));
    const QByteArray path = QFile::encodeName(file + fileSuffix(job));
    fd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0664);
    if (fd_ < 0)
        throw db::Exception(QStringLiteral("无法打开锁文件 %1：%2")
                                .arg(QFile::decodeName(path), QString::fromLocal8Bit(strerror(errno))));
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        if (error == EWOULDBLOCK)
            throw db::Exception(busyText(job));
        throw db::Exception(QStringLiteral("无法锁定锁文件 %1：%2")
                                .arg(QFile::decodeName(path), QString::fromLocal8Bit(strerror(error))));
    }
    held_ = true;
}

ExclusiveRun::~ExclusiveRun()
{
    release();
}

void ExclusiveRun::release()
{
    if (!held_)
        return;
    held_ = false;
    if (fd_ >= 0) {
        ::close(fd_); // drops the flock
        fd_ = -1;
        return;
    }
    // A session that is gone has given the lock up with it.
    try {
        if (connection_.isOpen())
            connection_.scalar(QStringLiteral("SELECT pg_advisory_unlock(:key)"), {{"key", advisoryKey(job_)}});
    } catch (const std::exception&) {
    }
}

} // namespace database
