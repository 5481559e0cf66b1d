#pragma once
// Drives the real main window as a user does, through its controls (see
// control_driver.h): picking pictures, opening folders, converting, naming
// and saving.

#include <QImage>
#include <QString>
#include <string>

#include "common/control_driver.h"
#include "mainwin/tarvel.h"

namespace testing {

// Clicks a picture's row in the picture list; false when it is not listed.
bool PickPicture(mainwin::tarvel& window, const std::string& name);
// Opens a folder the folder list shows (its full path): a click on its row,
// then Enter. False when it is not listed.
bool OpenFolder(mainwin::tarvel& window, const std::string& path);
// Goes to an absolute folder from the top: the drive list's change, then
// each folder on the way down opened in turn. False when one is not listed.
bool OpenPath(mainwin::tarvel& window, const QString& path);
// "Icon Conv =>", "Icon File Save", "Image Clear".
void Convert(mainwin::tarvel& window);
void Save(mainwin::tarvel& window);
void Clear(mainwin::tarvel& window);
// Types the icon's name into the name box (see TypeText); Enter in it.
void TypeName(mainwin::tarvel& window, const QString& text);
void EnterName(mainwin::tarvel& window);
// What the 29-pixel canvas shows, as 32-bit RGB.
QImage Canvas(mainwin::tarvel& window);

}  // namespace testing
