#pragma once

#include <QString>

// The user's own settings folder, as the system sees it.

// Makes a_Folder, which does not exist; readable only by the user where the
// system has modes (700). False with the system's reason in a_Reason.
bool MakePrivateFolder(const QString& a_Folder, QString& a_Reason);

// Why someone else could swap the settings file: the folder or the file in
// it is another user's, or writable by others who can reach it. Others may
// read the folder (755 is common) but never change what is in it, as ssh
// demands of its own folder. Where the system has no owners and modes, and
// for a file that is not there yet, nothing is found.
struct TPrivateFolderCheck {
    enum class TWhat {
        None,          // the user's alone
        FolderAccess,  // the folder cannot be looked at, or is none
        Folder,        // the folder is not the user's alone
        File,          // the file is not the user's alone
    };
    TWhat What = TWhat::None;
    QString Reason;  // the system's, or what is wrong and what to do
};
TPrivateFolderCheck CheckPrivateFolder(const QString& a_Folder, const QString& a_File);

// "他のユーザー (uid 1001) のものです": a folder or file of a_Uid, not the user's.
QString ForeignOwnerReason(uint a_Uid);
