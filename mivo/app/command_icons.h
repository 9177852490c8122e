#pragma once

#include <QIcon>

#include "app/commands.h"

namespace mivo::app {

// The toolbar's pictures, drawn by the program (no image files): a null icon for kNone.
QIcon CommandIconFor(CommandIcon icon);

// The program's own icon: a small handset.
QIcon ProgramIcon();

}  // namespace mivo::app
