#pragma once

#include <QCoreApplication>
#include <functional>
#include <memory>

#include "testsupport/wait_until.h"

namespace mivo::testsupport {

// The QCoreApplication of a test program: nullptr when one exists already.
std::unique_ptr<QCoreApplication> EnsureCoreApplication();

// Runs the event loop until done() holds or limitMs have passed; returns done(). done()
// is asked every 5 ms while events are delivered.
bool WaitForEvents(const std::function<bool()>& done, int limitMs = kWaitLimitMs);

}  // namespace mivo::testsupport
