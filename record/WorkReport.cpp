/*
 * Replays the work record from oldest to newest into the last known state of each RS port at each
 * place, then puts that state into words for the report. WorkPlaceStates drops entries that tell
 * nothing about a port and hands the others to TakeWrite or TakeRead, which keep the flags of a
 * TPortState consistent. WorkPortCheck, WorkPortStateLines and WorkPortSummary read the finished
 * state and test its flags in an order that matters, so a change to what a flag means reaches all
 * three. The caption functions map settings keys to the CSV's headings through ValueIndexOfKey.
 */
#include "WorkReport.h"

#include "CL_cls_PjSettings.h"
#include "WorkRecordCsv.h"

#include <algorithm>

namespace {

// Setting name and model are left out: a read that finds the same values confirms a write whatever
// the setting is called.
bool SameValues(const TWorkRecordEntry& a_Left, const TWorkRecordEntry& a_Right) {
    return a_Left.Params == a_Right.Params && a_Left.Commands == a_Right.Commands;
}

// An entry that tells what a port holds: a successful read, write or erase,
// and a write with verify whose write the device took even though the
// verify did not confirm it. A probe speaks to a projector, not to the
// box's ports.
bool TellsPortState(const TWorkRecordEntry& a_Entry) {
    if (a_Entry.RsPort <= 0 || a_Entry.Operation == TWorkOperation::Probe) {
        return false;
    }
    return a_Entry.IsDone() || (a_Entry.Operation != TWorkOperation::Read && a_Entry.Committed);
}

// A read found on the device what a_Written left there.
bool ReadAgrees(const TWorkRecordEntry& a_Written, const TWorkRecordEntry& a_Read) {
    if (a_Written.Operation == TWorkOperation::Erase) {
        return !WorkEntryHoldsSetting(a_Read);
    }
    return WorkEntryHoldsSetting(a_Read) && SameValues(a_Written, a_Read);
}

bool VerifyDiffered(const TPortState& a_State) {
    // Its own read-back (--verify, of a write or an erase) found otherwise.
    return a_State.Written && !a_State.Confirmed && a_State.Entry.Equal == false;
}

// The settings file's keys of the values an entry keeps (Params, then
// Commands), in the order of WorkRecordColumns' values; ID has no value in
// the entry.
int ValueIndexOfKey(const QString& a_Key) {
    static const QStringList params{
        QStringLiteral("Baudrate"), QStringLiteral("Parity"), QStringLiteral("FlowControl"),
        QStringLiteral("CmdResponseCheckInterval"), QStringLiteral("CmdReceiveTimeout")};
    const qsizetype param = params.indexOf(a_Key);
    if (param >= 0) {
        return int(param);
    }
    for (int i = 0; i < TCmdList::kCount; ++i) {
        if (TCmdList::Key(i) == a_Key) {
            // Commands follow the five parameters: "Parity" gives 1, the first command key 5.
            // EntryValue and WorkDifferenceCaption rely on this numbering.
            return 5 + i;
        }
    }
    return -1;
}

QString EntryValue(const TWorkRecordEntry& a_Entry, int a_Index) {
    return a_Index < 5 ? a_Entry.Params.value(a_Index) : a_Entry.Commands.value(a_Index - 5);
}

// Starts the port's state afresh from a write or an erase: every field but RsPort is set, so
// nothing of an earlier read or contradiction remains. An erase counts as written but holds no
// setting.
void TakeWrite(TPortState& a_Port, const TWorkRecordEntry& a_Entry) {
    a_Port.Entry = a_Entry;
    a_Port.Written = true;
    a_Port.HoldsSetting = a_Entry.Operation != TWorkOperation::Erase;
    // Its own read-back (--verify) found what was written.
    a_Port.Confirmed = a_Entry.IsDone() && a_Entry.Equal == true;
    a_Port.ConfirmedAt = a_Port.Confirmed ? a_Entry.Time : QDateTime();
    a_Port.Superseded.reset();
}

// Weighs a read against the last write, which is in Entry or, after a contradicting read, in
// Superseded. Example: 9600 is written at 10:00 and a read at 10:05 finds 19200, so the read
// becomes Entry and the write moves to Superseded. If a read at 10:10 finds 9600 again, the write
// returns to Entry, confirmed at 10:10. The write is copied first because TakeWrite overwrites
// Entry and clears Superseded.
void TakeRead(TPortState& a_Port, const TWorkRecordEntry& a_Entry) {
    // The last write, whether or not a read since has found otherwise.
    const std::optional<TWorkRecordEntry> written =
        a_Port.Written ? std::optional<TWorkRecordEntry>(a_Port.Entry) : a_Port.Superseded;
    if (written.has_value() && ReadAgrees(*written, a_Entry)) {
        const QDateTime confirmed = a_Entry.Time;
        TakeWrite(a_Port, *written);
        // Set after TakeWrite, which judges by the write's own verify alone and may leave the
        // write unconfirmed.
        a_Port.Confirmed = true;
        a_Port.ConfirmedAt = confirmed;
        return;
    }
    a_Port.Superseded = written;
    a_Port.Entry = a_Entry;
    a_Port.Written = false;
    a_Port.HoldsSetting = WorkEntryHoldsSetting(a_Entry);
    a_Port.Confirmed = false;
    a_Port.ConfirmedAt = QDateTime();
}

}  // namespace

bool WorkEntryHoldsSetting(const TWorkRecordEntry& a_Entry) {
    // A read that found no setting keeps no values.
    return !a_Entry.Params.isEmpty() || !a_Entry.Commands.isEmpty();
}

// Later entries overwrite what earlier ones said and no times are compared, so a list that is not
// oldest first gives wrong states. Places match by exact text, and entries without a place form a
// group of their own.
QList<TPlaceState> WorkPlaceStates(const QList<TWorkRecordEntry>& a_Entries) {
    QList<TPlaceState> places;
    for (const TWorkRecordEntry& entry : a_Entries) {
        if (!TellsPortState(entry)) {
            continue;
        }
        auto place = std::find_if(places.begin(), places.end(), [&](const TPlaceState& a_Place) {
            return a_Place.Place == entry.Place;
        });
        if (place == places.end()) {
            places.append(TPlaceState{entry.Place, {}});
            // Appending may move the list's storage, so the iterator is taken again.
            place = places.end() - 1;
        }
        auto port =
            std::find_if(place->Ports.begin(), place->Ports.end(),
                         [&](const TPortState& a_Port) { return a_Port.RsPort == entry.RsPort; });
        if (port == place->Ports.end()) {
            TPortState fresh;
            fresh.RsPort = entry.RsPort;
            place->Ports.append(fresh);
            port = place->Ports.end() - 1;
        }
        if (entry.Operation == TWorkOperation::Read) {
            TakeRead(*port, entry);
        } else {
            TakeWrite(*port, entry);
        }
    }
    for (TPlaceState& place : places) {
        std::sort(place.Ports.begin(), place.Ports.end(),
                  [](const TPortState& a_Left, const TPortState& a_Right) {
                      return a_Left.RsPort < a_Right.RsPort;
                  });
    }
    return places;
}

QString WorkReportTimeText(const QDateTime& a_Time) {
    return a_Time.toString(QStringLiteral("yyyy/MM/dd HH:mm"));
}

QString WorkPortStateHeading(const TPortState& a_State) {
    const TWorkRecordEntry& entry = a_State.Entry;
    // Setting and model go in with one arg call: a "%1" inside a setting's name is then not taken
    // for a placeholder, as it could be with chained calls.
    return a_State.HoldsSetting
               ? QStringLiteral("RS-232C-%1　設定: %2（%3）")
                     .arg(a_State.RsPort)
                     .arg(entry.Setting, entry.Model)
               : QStringLiteral("RS-232C-%1　設定なし（%2）").arg(a_State.RsPort).arg(entry.Model);
}

QString WorkDifferenceCaptions(const QStringList& a_Keys) {
    QStringList captions;
    for (const QString& key : a_Keys) {
        captions << WorkDifferenceCaption(key);
    }
    return captions.join(QStringLiteral("、"));
}

namespace {}  // namespace

QStringList WorkPortStateLines(const TPortState& a_State) {
    const TWorkRecordEntry& entry = a_State.Entry;
    const QString where =
        QStringLiteral("%1（COM: %2）").arg(WorkReportTimeText(entry.Time), entry.ComPort);
    QStringList lines;
    if (!a_State.Written) {
        lines << (a_State.Superseded.has_value()
                      ? QStringLiteral("読み込み: %1").arg(where)
                      : QStringLiteral("書き込みの記録なし。読み込み: %1").arg(where));
        if (a_State.Superseded.has_value()) {
            const TWorkRecordEntry& before = *a_State.Superseded;
            lines << (before.Operation == TWorkOperation::Erase
                          ? QStringLiteral(
                                "以前の削除（%1）の後、この読み込みで設定が見つかりました。")
                                .arg(WorkReportTimeText(before.Time))
                          : QStringLiteral(
                                "以前の書き込み「%1」（%2）は、この読み込みの内容と異なります。")
                                .arg(before.Setting, WorkReportTimeText(before.Time)));
        }
        return lines;
    }
    lines << (entry.Operation == TWorkOperation::Erase ? QStringLiteral("削除: %1").arg(where)
                                                       : QStringLiteral("書き込み: %1").arg(where));
    // Tested before Equal: a write whose own verify differed counts as confirmed once a later read
    // finds its values.
    if (a_State.Confirmed) {
        lines << QStringLiteral("確認: 読み込みで確認済み（%1）")
                     .arg(WorkReportTimeText(a_State.ConfirmedAt));
    } else if (entry.Equal == false) {
        lines << QStringLiteral("確認: 書き込み直後の読み込みで相違（%1）")
                     .arg(WorkDifferenceCaptions(entry.Differences));
    } else if (entry.Committed) {
        lines << QStringLiteral("確認: 未確認（書き込み後の確認は完了していません）");
    } else {
        lines << QStringLiteral("確認: 未確認");
    }
    return lines;
}

// Without a_Place the entries' places are listed; an empty a_Place is a report on the entries that
// have none.
QString WorkReportSite(const QList<TWorkRecordEntry>& a_Entries,
                       const std::optional<QString>& a_Place) {
    const QString none = QStringLiteral("（場所なし）");
    if (a_Place.has_value()) {
        return a_Place->isEmpty() ? none : *a_Place;
    }
    QStringList places;
    for (const TWorkRecordEntry& entry : a_Entries) {
        if (!entry.Place.isEmpty() && !places.contains(entry.Place)) {
            places << entry.Place;
        }
    }
    return places.isEmpty() ? none : places.join(QStringLiteral("、"));
}

TPortCheck WorkPortCheck(const TPortState& a_State) {
    // Contradiction comes before the missing setting: a read that finds nothing after a write has
    // HoldsSetting false, yet must show as Differs. An erase that no read contradicts gives
    // NoSetting, confirmed or not.
    if ((!a_State.Written && a_State.Superseded.has_value()) || VerifyDiffered(a_State)) {
        return TPortCheck::Differs;
    }
    if (!a_State.HoldsSetting) {
        return TPortCheck::NoSetting;
    }
    // A read with no write before it found what the port holds: seen.
    return a_State.Confirmed || !a_State.Written ? TPortCheck::Confirmed : TPortCheck::Unconfirmed;
}

QString WorkPortCheckText(TPortCheck a_Check) {
    switch (a_Check) {
        case TPortCheck::Confirmed:
            return QStringLiteral("✓ 確認済み");
        case TPortCheck::Unconfirmed:
            return QStringLiteral("△ 未確認");
        case TPortCheck::Differs:
            return QStringLiteral("× 相違");
        case TPortCheck::NoSetting:
            break;
    }
    return QStringLiteral("－ 設定なし");
}

// Builds the line from port, mark, held setting and reason. The reason follows the same cases as
// WorkPortStateLines, so that the summary and the details agree; change both together.
QString WorkPortSummary(const TPortState& a_State) {
    const TWorkRecordEntry& entry = a_State.Entry;
    const TPortCheck check = WorkPortCheck(a_State);
    const QString time = WorkReportTimeText(entry.Time);
    // Short: the line fits the page's width; the details follow.
    QString why;
    if (!a_State.Written) {
        if (!a_State.Superseded.has_value()) {
            why = QStringLiteral("読み込み %1、書き込みの記録なし").arg(time);
        } else if (a_State.Superseded->Operation == TWorkOperation::Erase) {
            why = QStringLiteral("読み込み %1、削除の後に設定あり").arg(time);
        } else {
            why = QStringLiteral("読み込み %1、書き込みは「%2」")
                      .arg(time, a_State.Superseded->Setting);
        }
    } else {
        const QString done = entry.Operation == TWorkOperation::Erase
                                 ? QStringLiteral("削除 %1").arg(time)
                                 : QStringLiteral("書き込み %1").arg(time);
        if (a_State.Confirmed) {
            why = QStringLiteral("読み込みで確認 %1").arg(WorkReportTimeText(a_State.ConfirmedAt));
        } else if (VerifyDiffered(a_State)) {
            why = QStringLiteral("%1、直後の読み込みで相違").arg(done);
        } else if (entry.Committed) {
            why = QStringLiteral("%1、確認は未完了").arg(done);
        } else {
            why = QStringLiteral("%1、読み込みなし").arg(done);
        }
    }
    // The mark of a port without a setting says so already.
    const QString holds =
        !a_State.HoldsSetting
            ? (check == TPortCheck::NoSetting ? QString() : QStringLiteral("設定なし"))
            : QStringLiteral("設定: %1").arg(entry.Setting);
    QString line =
        QStringLiteral("RS-232C-%1　%2").arg(a_State.RsPort).arg(WorkPortCheckText(check));
    // Empty just when the mark itself says 設定なし. A port found empty after a write is marked × 相違
    // and still needs the words.
    if (!holds.isEmpty()) {
        line += QStringLiteral("　") + holds;
    }
    return line + QStringLiteral("（%1）").arg(why);
}

QString WorkDifferenceCaption(const QString& a_Key) {
    if (a_Key == u"ID") {
        return a_Key;
    }
    const int index = ValueIndexOfKey(a_Key);
    if (index < 0) {
        return QStringLiteral("記録の項目「%1」").arg(a_Key);
    }
    // The five parameters start at column 7: "Parity" has index 1 and takes column 8, パリティビット.
    return WorkRecordColumns().at(7 + index);
}

QStringList WorkDifferenceLines(const TWorkRecordEntry& a_Entry) {
    // A write with verify keeps what was written, the setting compared with;
    // a read keeps what the device holds.
    const bool deviceValues = a_Entry.Operation != TWorkOperation::WriteVerify;
    // Also the sign for no value: it remains for an unknown key and for an entry that keeps no
    // values, and such a key gets a line without the two sides.
    const QString none = QStringLiteral("（記録なし）");
    QStringList lines;
    for (const QString& key : a_Entry.Differences) {
        const int index = ValueIndexOfKey(key);
        QString value = none;
        if (index >= 0 && WorkEntryHoldsSetting(a_Entry)) {
            value = EntryValue(a_Entry, index);
            if (value.isEmpty()) {
                value = QStringLiteral("（なし）");
            }
        }
        if (value == none) {
            lines << QStringLiteral("%1: 異なる（値は記録なし）").arg(WorkDifferenceCaption(key));
            continue;
        }
        // A read that found 19200 gives "ボーレート: 19200 ／ （記録なし）"; a write with verify puts its
        // value on the right instead.
        lines << QStringLiteral("%1: %2 ／ %3")
                     .arg(WorkDifferenceCaption(key), deviceValues ? value : none,
                          deviceValues ? none : value);
    }
    return lines;
}

QString WorkOutcomeText(const TWorkRecordEntry& a_Entry) {
    QStringList lines = a_Entry.Outcome.split(u'\n');
    for (QString& line : lines) {
        if (line.endsWith(u'\r')) {
            line.chop(1);
        }
        // "  Baudrate: 書き込み=9600 読み込み=19200", as a verify lists them.
        qsizetype begin = 0;
        while (begin < line.size() && line[begin].isSpace()) {
            ++begin;
        }
        const qsizetype colon = line.indexOf(u':', begin);
        if (colon < 0) {
            continue;
        }
        const QString key = line.mid(begin, colon - begin);
        // Text that is not a known key is left alone, since WorkDifferenceCaption would wrap an
        // ordinary message before a colon as 記録の項目「…」. In the example above, begin is 2 and colon
        // 10, so the eight letters of Baudrate give way to ボーレート and the indent stays.
        if (ValueIndexOfKey(key) >= 0) {
            line.replace(begin, colon - begin, WorkDifferenceCaption(key));
        }
    }
    return lines.join(u' ');
}
