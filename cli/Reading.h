// SPDX-License-Identifier: GPL-3.0-or-later
// One reading of two typed names, and its text form under the window's labels. The record every
// machine-readable output writes, and its writers, are the core's (core/Record.h).
#pragma once

#include "core/Record.h"
#include "core/UUtil.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace VelmarinCli {

// The companion writes the core's record (core/Record.h, core/Format.h) under its own names.
using namespace UUtil;

// Room for the Windows-1252 forms of non-ASCII names, reused from one record to the next.
struct TReadingScratch {
    std::string prenom;
    std::string nom;
};

// Both names must be valid UTF-8. The views of the result point into the arguments.
TReading ComputeReading(std::string_view prenomUtf8, std::string_view nomUtf8,
                        TReadingScratch& scratch);

// The fields the text form shows, each under its label, in the window's order: the three angel
// panes, the sum, the essence.
struct TTextField {
    TField field;
    std::string_view label;
};

inline constexpr TTextField kTextFields[] = {
    {TField::TexteDieu, "Dieu Intérieur"},         {TField::TexteGuide, "Guide Intérieur"},
    {TField::TexteVoix, "Voix Intérieure"},        {TField::Velmarin, "Velmarin"},
    {TField::TexteEssence, "Essence du Velmarin"},
};

// The reading field by field: each label on its own line, the field's lines below it indented by
// two spaces, an empty line between fields. With ansiBold, the bold runs of the angel fragments
// (the angel's name) are wrapped in ESC[1m ... ESC[0m.
std::string RenderReadingText(const TReading& reading, bool ansiBold);

} // namespace VelmarinCli
