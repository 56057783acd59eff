#include "tests/qt_test_application.h"
