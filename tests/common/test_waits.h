#pragma once
// Included ahead of every test source (tests/CMakeLists.txt). A wait in a
// test is for an end state and must not fail because the machine is slow:
// under the sanitizers on a loaded machine an end state can take far longer
// than QtTest's default of 5 s. Speed is measured by the benchmarks.
#include <QTest>

#undef QTRY_VERIFY
#undef QTRY_VERIFY2
#undef QTRY_COMPARE
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, 30000)
#define QTRY_VERIFY2(expr, messageExpression) QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, 30000)
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, 30000)
