// A scripted day for the report's pictures (docs/report-page1.png and
// docs/report-page2.png): a write read back, an erase read back, probes with
// and without assignment, a write with verify stopped after the write, a
// read that finds another setting, a verified write. Leaves the record in
// the folder given and ends. Not a test and not part of the program.
#include "WorkRecord.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

struct TSample {
    const char16_t* Name;
    QStringList Params;
    QStringList Commands;
};

const TSample kEpson{u"EPSON 会議室",
                     {"9600 bps", "なし", "なし", "5 秒", "3 秒"},
                     {"50,57,52,20,4F,4E,0D", "50,57,52,20,4F,46,46,0D", "50,57,52,3F,0D",
                      "50,57,52,3D,30,30,0D,3A", "50,57,52,3D,30,31,0D,3A"}};
const TSample kSony{
    u"Sony",
    {"38400 bps", "偶数", "なし", "5 秒", "2 秒"},
    {"A9,17,2E,00,00,00,3F,9A", "A9,17,2F,00,00,00,3F,9A", "A9,01,02,01,00,00,03,9A",
     "A9,01,02,02,00,00,03,9A", "A9,01,02,02,00,03,03,9A"}};
const TSample kNec{u"NEC",
                   {"38400 bps", "なし", "なし", "5 秒", "2 秒"},
                   {"02,00,00,00,00,02", "02,01,00,00,00,03", "00,BF,00,00,01,02,C2",
                    "20,BF,01,20,10,00", "20,BF,01,20,10,01"}};

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: pjconfig-shot-report FOLDER\n");
        return 2;
    }
    QList<TWorkRecordEntry> entries;
    const QDateTime start(QDate(2026, 3, 4), QTime(9, 10));
    const auto add = [&](int a_Minutes, const QString& a_Place, int a_RsPort,
                         TWorkOperation a_Operation, const TSample* a_Values,
                         const QString& a_Setting) -> TWorkRecordEntry& {
        TWorkRecordEntry entry;
        entry.Time = start.addSecs(a_Minutes * 60);
        entry.Place = a_Place;
        entry.Model = QStringLiteral("KTR-PV71A");
        entry.ComPort = QStringLiteral("COM3");
        entry.RsPort = a_RsPort;
        entry.Operation = a_Operation;
        entry.Setting = a_Setting;
        if (a_Values != nullptr) {
            entry.Params = a_Values->Params;
            entry.Commands = a_Values->Commands;
        }
        entry.Outcome = kWorkOutcomeDone;
        entries << entry;
        return entries.last();
    };
    const auto compared = [](TWorkRecordEntry& a_Entry, const QString& a_With,
                             const QStringList& a_Differences) {
        a_Entry.ComparedWith = a_With;
        a_Entry.Equal = a_Differences.isEmpty();
        a_Entry.Differences = a_Differences;
    };
    const QString roomA = QStringLiteral("3F 会議室A");
    const QString hall = QStringLiteral("B1 ホール");
    const QString training = QStringLiteral("4F 研修室");
    const QString epson = QString::fromUtf16(kEpson.Name);
    const QString sony = QString::fromUtf16(kSony.Name);

    // Written and read back; erased and read back.
    add(0, roomA, 1, TWorkOperation::Write, &kEpson, epson);
    compared(add(2, roomA, 1, TWorkOperation::Read, &kEpson, epson), epson, {});
    add(5, roomA, 2, TWorkOperation::Erase, nullptr, QString());
    add(6, roomA, 2, TWorkOperation::Read, nullptr, QStringLiteral("設定なし"));
    // Probes, the second assigned to RS port 1; a write with verify stopped
    // after the device took it.
    add(31, hall, 0, TWorkOperation::Probe, &kSony, sony);
    add(34, hall, 1, TWorkOperation::Probe, &kSony, sony);
    TWorkRecordEntry& stopped = add(36, hall, 1, TWorkOperation::WriteVerify, &kSony, sony);
    stopped.Outcome = QStringLiteral(
        "書き込みの確認を中断しました。\r\n書き込みは完了していますが、確認はしていません。");
    stopped.Committed = true;
    // A write, then a read that finds another setting; a verified write.
    add(62, training, 1, TWorkOperation::Write, &kSony, sony);
    compared(
        add(66, training, 1, TWorkOperation::Read, &kNec, QStringLiteral("ライブラリにない設定")),
        sony, {QStringLiteral("ID"), QStringLiteral("Parity"), QStringLiteral("Cmd_PowerOn")});
    compared(add(70, training, 2, TWorkOperation::WriteVerify, &kEpson, epson), epson, {});

    for (const TWorkRecordEntry& entry : entries) {
        const QString failure = AppendWorkRecord(args.first(), entry);
        if (!failure.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(failure));
            return 1;
        }
    }
    return 0;
}
