#pragma once

// The device, the port assignments and the probe know a setting only by its
// id. A setting whose id is missing or 0 (the id of "no setting"), outside
// 1 to 16, or shared with another setting of the library cannot be told
// apart by it: such a setting is kept in the library as it is, but never
// written, verified, assigned or taken by the probe.

#include <QString>

class TPjSettings;
class TPjSettingsList;

// Why a_Setting cannot stand for its id in a_List, naming it, its id and the
// setting it clashes with, and saying how to mend it; empty when it can.
QString PjSettingIdProblem(const TPjSettingsList& a_List, const TPjSettings& a_Setting);
