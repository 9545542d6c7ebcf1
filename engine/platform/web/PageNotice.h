#pragma once
// PageNotice: a line of text over the game for what the player must know (another tab plays this save,
// progress cannot be saved). One notice at a time, in a fixed banner at the top of the page (element
// #skycrowd-notice, role "alert"); Show replaces the text, Clear hides it. Main thread only.
#include <string>

namespace engine::web {

class PageNotice {
  public:
    /// Shows `text` (line breaks kept). The same text again changes nothing.
    static void Show(const std::string& text);
    static void Clear();
    /// The text shown; empty when none.
    static std::string text();
};

}  // namespace engine::web
