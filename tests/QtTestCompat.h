#pragma once

// What the tests use of Qt Test beyond Qt 6.1, the Qt of the Windows build.
#include <QtTest>

#ifndef QVERIFY_THROWS_EXCEPTION
// Qt 6.3's name; 6.1 has the older macro with its arguments the other way.
#define QVERIFY_THROWS_EXCEPTION(a_Type, ...) QVERIFY_EXCEPTION_THROWN((__VA_ARGS__), a_Type)
#endif
