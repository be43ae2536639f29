// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

// Resolves the resource folder: the development tree's "src/<res_path>" when
// run from a build folder, or "<prefix>/share/lexoria/app_resources" when the
// program was installed. Every returned path uses forward slashes.
class GetBaseNames
{
public:
    explicit GetBaseNames(const QString &res_path = QStringLiteral("to_include"));

    QString get_resource_path(const QString &relative_path = QString()) const;
    QString get_application_path(const QString &relative_path = QString()) const;
    std::optional<QString> get_application_support_path(const QString &relative_path
                                                        = QString()) const;
    // Where the program keeps the files it writes on its own (the working
    // database): the resource folder of the development tree, or the user's
    // data folder when installed, since an installed prefix is not writable
    // by its users. The user's folder follows the application's names, so
    // ask after they are set.
    QString get_user_data_path(const QString &relative_path = QString()) const;
    // The working database's path in that folder, created on first start.
    QString working_database_path() const;
    static QString get_uppath(const QString &path, int level);

    QString sourceFolder() const { return m_sourceFolder; }
    QString resourceFolder() const { return m_resourceFolder; }
    QString applicationFolder() const { return m_applicationFolder; }
    bool isPackaged() const { return m_packaged; }

    // The folder that holds the running executable.
    static QString executableFolder();

private:
    static QString join(const QString &folder, const QString &relative);

    QString m_sourceFolder;
    QString m_resourceFolder;
    QString m_applicationFolder;
    bool m_packaged = false;
};
