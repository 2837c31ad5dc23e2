// Where each part of a row lies, in page pixels before the scroll: the paint
// and the mouse ask the same functions, so a click lands on what is drawn.
#pragma once
#include "platform/win32.h"
#include "ui/settings/settings_rows.h"

int SectionLeft();
int LabelLeft();
int ControlLeft();
int SliderWidth();

RECT CheckBoxRect(const SettingsRow& row);
// The whole clickable line of a check box: its box and its label.
RECT CheckLineRect(const SettingsRow& row);
RECT ChoiceRect(const SettingsRow& row, int choice);
RECT SliderTrack(const SettingsRow& row);
// The equalizer's columns: -1 the preamp, 0..9 the bands; the knob's travel.
RECT EqualizerColumn(const SettingsRow& row, int band);
RECT EqualizerTravel(const SettingsRow& row, int band);
RECT FolderFieldRect(const SettingsRow& row);
RECT FolderButtonRect(const SettingsRow& row);
RECT RemoveLinkRect(const SettingsRow& row);
RECT ButtonRect(const SettingsRow& row);
// Where "由环境变量设置" is written for a locked row.
RECT LockNoteRect(const SettingsRow& row);

// The value a slider's point x gives, on its steps and within its range.
double SliderValueAt(const SettingsRow& row, int x);
int SliderKnobX(const SettingsRow& row, double value);
// The band's value for the point y in its travel (-12 .. +12, half steps), and back.
double BandValueAt(const SettingsRow& row, int y);
int BandKnobY(const SettingsRow& row, double value);

// What a point of the page is over.
struct RowPart {
  int row = -1;
  enum What { Nothing, CheckLine, ChoiceItem, Slider, Band, FolderButton, RemoveLink, Button } what = Nothing;
  int index = 0;  // the choice, or the band (-1 the preamp)
};
RowPart PartAt(const std::vector<SettingsRow>& rows, int x, int y);
