#pragma once

#include <QCoreApplication>
#include <memory>

namespace mivo::cli {

// The QCoreApplication a headless session needs: nullptr when one exists already,
// else a new one that lives as long as the returned pointer.
std::unique_ptr<QCoreApplication> EnsureCoreApplication();

}  // namespace mivo::cli
