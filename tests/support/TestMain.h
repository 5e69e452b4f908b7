// SPDX-License-Identifier: MIT
#pragma once
// main() for widget tests: the program's own application object, with the
// error display recording instead of opening boxes.
#include "app/Application.h"
#include "support/RecordingErrorDisplay.h"

#include <QTest>

inline RecordingErrorDisplay &ShownErrors()
{
    static RecordingErrorDisplay display;
    return display;
}

#define PONTO_TEST_MAIN(TestObject)                                                                                    \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        Application app(argc, argv, &ShownErrors());                                                                   \
        TestObject test;                                                                                               \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
