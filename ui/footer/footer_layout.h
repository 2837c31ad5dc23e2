// Where the player bar's panels sit in a main window of a given size: one
// place for both the panels' creation and every later relayout.
#pragma once
#include "platform/win32.h"

enum class FooterPlacement {
  AtCreation,  // as the panels are created
  OnResize,    // as the main window lays them out after any change of size
};

// The rectangle of panel `panelId` (now playing, play settings, control strip
// or volume panel) in main-window coordinates.
RECT FooterPanelRect(int panelId, SIZE window, FooterPlacement placement);

// The main window's relayout: the panels keep their size but the control strip, which is placed whole.
void LayOutFooterPanels(SIZE window);
