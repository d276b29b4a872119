#pragma once

#include <QString>
#include <QStringList>

class TIniFileImage;

// The device models the program knows, in table order. The first is the
// default.
QStringList ModelNames();
inline const QString kModel_KTR_PV71A = QStringLiteral("KTR-PV71A");
inline const QString kModel_KTR_PV72B = QStringLiteral("KTR-PV72B");
inline const QString kModel_KTR_PV72C = QStringLiteral("KTR-PV72C");
inline const QString kModel_VORX_7QQ = QStringLiteral("VORX-7QQ");
// KTR-PV72B and KTR-PV72C: one HDMI output and one projector, RS port 1 only.
inline bool IsOneOutputModel(const QString& a_Model) {
    return a_Model == kModel_KTR_PV72B || a_Model == kModel_KTR_PV72C;
}

// Environment settings: the device model, section "System" key "Model".
class TEnvSettings {
  public:
    const QString& Model() const { return f_Model; }
    void SetModel(const QString& a_Value) { f_Model = a_Value; }  // not checked
    // The model as the file names it (the default when it names none):
    // differs from Model() when the file names one this program does not know.
    const QString& ModelInFile() const { return f_ModelInFile; }

    // A value that is not exactly one of the model names runs as the default;
    // the file is not touched.
    void Load(const QString& a_IniFileFullPath);
    // Raises EIniFileError; returns a line for the log when the file could
    // not keep its owner.
    QString Save(const QString& a_IniFileFullPath) const;
    // The same on an image already in memory.
    void ReadFromIni(const TIniFileImage& a_Ini);
    void WriteToIni(TIniFileImage& a_Ini) const;

    static QString SectionName();  // "System"

  private:
    QString f_Model = kModel_KTR_PV71A;
    QString f_ModelInFile = kModel_KTR_PV71A;
};
