#include "WorkReport.h"

#include <algorithm>

namespace {

bool SameValues(const TWorkRecordEntry& a_Left, const TWorkRecordEntry& a_Right) {
    return a_Left.Params == a_Right.Params && a_Left.Commands == a_Right.Commands;
}

}  // namespace

QList<TPlaceState> WorkPlaceStates(const QList<TWorkRecordEntry>& a_Entries) {
    QList<TPlaceState> places;
    for (const TWorkRecordEntry& entry : a_Entries) {
        // A probe speaks to a projector, not to the box's ports.
        if (!entry.IsDone() || entry.RsPort <= 0 || entry.Operation == TWorkOperation::Probe) {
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
            place->Ports.append(TPortState{entry.RsPort, {}, false, false, {}});
            port = place->Ports.end() - 1;
        }
        if (entry.Operation == TWorkOperation::Read) {
            if (port->Written) {
                // A read after the write says whether the device holds it.
                port->Confirmed = SameValues(entry, port->Entry);
                port->ConfirmedAt = port->Confirmed ? entry.Time : QDateTime();
            } else {
                port->Entry = entry;
            }
            continue;
        }
        port->Entry = entry;
        port->Written = true;
        port->Confirmed = entry.Operation == TWorkOperation::WriteVerify && entry.Equal == true;
        port->ConfirmedAt = port->Confirmed ? entry.Time : QDateTime();
    }
    for (TPlaceState& place : places) {
        std::sort(place.Ports.begin(), place.Ports.end(),
                  [](const TPortState& a_Left, const TPortState& a_Right) {
                      return a_Left.RsPort < a_Right.RsPort;
                  });
    }
    return places;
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
