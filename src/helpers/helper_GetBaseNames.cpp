// SPDX-License-Identifier: GPL-3.0-or-later
#include "helper_GetBaseNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

// Decides in the constructor whether the program runs installed or from its source tree, and
// builds later paths on the folders fixed there. The constructor starts from executableFolder,
// looks for the installed resources relative to it and sets m_packaged to match. The getters join
// a relative part to a folder; get_user_data_path and working_database_path also branch on
// m_packaged.
QString GetBaseNames::executableFolder()
{
    if (QCoreApplication::instance())
        return QDir::fromNativeSeparators(QCoreApplication::applicationDirPath());
    // Settings resolve their defaults before the application object exists.
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    // The target is empty where this link does not exist, and the working directory is then used
    // instead.
    const QString target = self.symLinkTarget();
    if (!target.isEmpty())
        return QDir::fromNativeSeparators(QFileInfo(target).absolutePath());
    return QDir::fromNativeSeparators(QDir::currentPath());
}

GetBaseNames::GetBaseNames(const QString &res_path)
{
    const QString exeFolder = executableFolder();
    // An installed build keeps its data beside the binary's prefix.
    const QString dataFolder
        = QDir::cleanPath(exeFolder + QStringLiteral("/../") + QStringLiteral(LEXORIA_DATA_SUBDIR));
    // The folder's presence is the whole test. With the binary in "/usr/bin" and a data subfolder
    // of "share/lexoria", it looks for "/usr/share/lexoria/app_resources". When found, res_path
    // plays no part.
    if (QFileInfo(dataFolder + QStringLiteral("/app_resources")).isDir()) {
        m_packaged = true;
        m_sourceFolder = dataFolder;
        m_resourceFolder = join(dataFolder, QStringLiteral("app_resources"));
        m_applicationFolder = exeFolder;
    } else {
        m_sourceFolder = QDir::fromNativeSeparators(QStringLiteral(LEXORIA_SOURCE_DIR));
        m_resourceFolder = join(m_sourceFolder, res_path);
        m_applicationFolder = m_sourceFolder;
    }
}

QString GetBaseNames::join(const QString &folder, const QString &relative)
{
    QString rel = QDir::fromNativeSeparators(relative);
    // The getters' default argument ends here and yields the folder itself, with no slash added.
    if (rel.isEmpty())
        return QDir::fromNativeSeparators(folder);
    QString base = QDir::fromNativeSeparators(folder);
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + rel;
}

QString GetBaseNames::get_resource_path(const QString &relative_path) const
{
    return join(m_resourceFolder, relative_path);
}

QString GetBaseNames::get_application_path(const QString &relative_path) const
{
    return join(m_applicationFolder, relative_path);
}

std::optional<QString>
GetBaseNames::get_application_support_path(const QString &relative_path) const
{
#if defined(Q_OS_MACOS)
    return join(QStringLiteral("~/Library/Application Support/quillmark.tallyscan"), relative_path);
#elif defined(Q_OS_WIN) || defined(Q_OS_LINUX)
    return get_resource_path(relative_path);
#else
    Q_UNUSED(relative_path)
    return std::nullopt;
#endif
}

QString GetBaseNames::get_user_data_path(const QString &relative_path) const
{
    if (!m_packaged)
        return get_resource_path(relative_path);
    return join(QDir::fromNativeSeparators(
                    QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)),
                relative_path);
}

QString GetBaseNames::working_database_path() const
{
    // mkpath also makes missing parents and accepts a folder that already exists, so this can run
    // at every start.
    if (m_packaged)
        QDir().mkpath(get_user_data_path());
    return get_user_data_path(QStringLiteral("database.db"));
}

QString GetBaseNames::get_uppath(const QString &path, int level)
{
    const QChar sep = QDir::separator();
    QStringList parts = path.split(sep);
    // Drops one trailing component per level: "/a/b/c" with level 1 gives "/a/b" where "/" is the
    // separator. A trailing separator counts as a component of its own, and a level beyond the
    // depth gives an empty text.
    for (int i = 0; i < level && !parts.isEmpty(); ++i)
        parts.removeLast();
    return parts.join(sep);
}
