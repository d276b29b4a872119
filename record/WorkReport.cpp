#include "WorkReport.h"

#include <algorithm>

namespace {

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

void TakeWrite(TPortState& a_Port, const TWorkRecordEntry& a_Entry) {
    a_Port.Entry = a_Entry;
    a_Port.Written = true;
    a_Port.HoldsSetting = a_Entry.Operation != TWorkOperation::Erase;
    // Its own read-back (--verify) found what was written.
    a_Port.Confirmed = a_Entry.IsDone() && a_Entry.Equal == true;
    a_Port.ConfirmedAt = a_Port.Confirmed ? a_Entry.Time : QDateTime();
    a_Port.Superseded.reset();
}

void TakeRead(TPortState& a_Port, const TWorkRecordEntry& a_Entry) {
    // The last write, whether or not a read since has found otherwise.
    const std::optional<TWorkRecordEntry> written =
        a_Port.Written ? std::optional<TWorkRecordEntry>(a_Port.Entry) : a_Port.Superseded;
    if (written.has_value() && ReadAgrees(*written, a_Entry)) {
        const QDateTime confirmed = a_Entry.Time;
        TakeWrite(a_Port, *written);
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
    return a_State.HoldsSetting
               ? QStringLiteral("RS-232C-%1　設定: %2（%3）")
                     .arg(a_State.RsPort)
                     .arg(entry.Setting, entry.Model)
               : QStringLiteral("RS-232C-%1　設定なし（%2）").arg(a_State.RsPort).arg(entry.Model);
}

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
    if (a_State.Confirmed) {
        lines << QStringLiteral("確認: 読み込みで確認済み（%1）")
                     .arg(WorkReportTimeText(a_State.ConfirmedAt));
    } else if (entry.Equal == false) {
        lines << QStringLiteral("確認: 書き込み直後の読み込みで相違（%1）")
                     .arg(entry.Differences.join(u' '));
    } else if (entry.Committed) {
        lines << QStringLiteral("確認: 未確認（書き込み後の確認は完了していません）");
    } else {
        lines << QStringLiteral("確認: 未確認");
    }
    return lines;
}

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
