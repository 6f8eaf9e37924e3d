#pragma once
// The main window's image list: 23 icons of 16 x 16 (scalable artwork, drawn in code) at fixed
// indexes shared by actions, menus, the tool bar and the tree view; and the application icon.

#include <QIcon>
#include <QList>

enum TToolImage : int {
  imgNew = 0,
  imgOpen = 1,
  imgSave = 2,
  imgAddSibling = 3,
  imgAddChild = 4,
  imgDelete = 5,
  imgTextEncryption = 6,
  imgUndo = 7,
  imgCopy = 8,
  imgCut = 9,
  imgExit = 10,
  imgFolderClosed = 11, // entry with children, collapsed
  imgFolderOpen = 12,   // entry with children, expanded
  imgLeaf = 13,         // entry without children
  imgRedo = 14,
  imgMoveDown = 15,
  imgMoveUp = 16,
  imgPaste = 17,
  imgUnused18 = 18,
  imgNewSibling = 19,
  imgAbout = 20,
  imgDecrypt = 21, // the text encryption window's Decrypt
  imgSearch = 22,
};

constexpr int ToolImageCount = 23;

// All 23 icons, index = TToolImage. The index no window uses (18) holds a neutral icon; none is
// null.
QList<QIcon> CreateToolImages();
// One icon of the list.
QIcon ToolImage(int index);

// The application's icon (a leaf), for windows and the About picture.
QIcon ApplicationIcon();
// Resource path of the same artwork as SVG, for installing as the desktop icon.
inline constexpr const char *ApplicationIconResource = ":/hushleaf/icons/hushleaf.svg";
