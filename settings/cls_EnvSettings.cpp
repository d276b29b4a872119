/*
 * Reads and writes the device model name in an ini file, with the path versions being thin
 * wrappers around the versions that work on an image in memory. A loaded name is checked against
 * the known models; a name being written is not.
 */
#include "cls_EnvSettings.h"

#include "IniFile.h"

namespace {
const QString kSection_System = QStringLiteral("System");
const QString kKey_Model = QStringLiteral("Model");
}  // namespace

QStringList ModelNames() {
    return {kModel_KTR_PV71A, kModel_KTR_PV72B, kModel_KTR_PV72C, kModel_VORX_7QQ};
}

QString TEnvSettings::SectionName() {
    return kSection_System;
}

void TEnvSettings::Load(const QString& a_IniFileFullPath) {
    ReadFromIni(TIniFileImage::FromFile(a_IniFileFullPath));
}

void TEnvSettings::ReadFromIni(const TIniFileImage& a_Ini) {
    const QString model = a_Ini.ReadString(kSection_System, kKey_Model, kModel_KTR_PV71A);
    // Case counts: "ktr-pv71a" runs as KTR-PV71A, while f_ModelInFile keeps the lower-case text.
    f_Model = ModelNames().contains(model, Qt::CaseSensitive) ? model : kModel_KTR_PV71A;
    f_ModelInFile = model;
}

QString TEnvSettings::Save(const QString& a_IniFileFullPath) const {
    return UpdateIniFile(a_IniFileFullPath, [this](TIniFileImage& a_Ini) { WriteToIni(a_Ini); });
}

void TEnvSettings::WriteToIni(TIniFileImage& a_Ini) const {
    a_Ini.WriteString(kSection_System, kKey_Model, f_Model);
}
