/*
 * Shows one banner over the page and keeps its text in skycrowdHost.notice, which text() reads
 * back instead of the element. The element is made on the first Show, then reused and hidden by
 * Clear.
 */
#include "engine/platform/web/PageNotice.h"

#include <emscripten.h>

namespace engine::web {
namespace {

// clang-format off
EM_JS(void, skycrowd_notice_show, (const char* text), {
    var h = globalThis.skycrowdHost || (globalThis.skycrowdHost = {});
    var t = UTF8ToString(text);
    h.notice = t;
    var el = document.getElementById("skycrowd-notice");
    if (!el) {
        el = document.createElement("div");
        el.id = "skycrowd-notice";
        el.setAttribute("role", "alert");
        // pre-line keeps the line breaks of the text, and pointer-events:none lets touches through
        // to the game beneath.
        el.style.cssText = "position:fixed;left:0;right:0;top:0;z-index:100;padding:12px 16px;" +
                           "background:rgba(24,24,32,0.92);color:#fff;font:16px/1.4 sans-serif;" +
                           "white-space:pre-line;text-align:center;pointer-events:none";
        document.body.appendChild(el);
    }
    if (el.textContent !== t) el.textContent = t;
    el.hidden = false;
});

EM_JS(void, skycrowd_notice_clear, (), {
    var h = globalThis.skycrowdHost || (globalThis.skycrowdHost = {});
    h.notice = "";
    var el = document.getElementById("skycrowd-notice");
    if (el) el.hidden = true;
});

// Counts UTF-8 bytes, not characters; 0 also before the first Show.
EM_JS(int, skycrowd_notice_length, (), {
    var h = globalThis.skycrowdHost;
    return h && h.notice ? lengthBytesUTF8(h.notice) : 0;
});

EM_JS(void, skycrowd_notice_copy, (char* out, int room), { stringToUTF8(globalThis.skycrowdHost.notice, out, room); });
// clang-format on

}  // namespace

void PageNotice::Show(const std::string& text) {
    skycrowd_notice_show(text.c_str());
}

void PageNotice::Clear() {
    skycrowd_notice_clear();
}

std::string PageNotice::text() {
    const int n = skycrowd_notice_length();
    if (n == 0) return "";
    // One extra byte for the terminator stringToUTF8 writes: a 5-byte text needs room for 6, and
    // the resize then drops the last.
    std::string t(std::size_t(n) + 1, '\0');
    skycrowd_notice_copy(t.data(), n + 1);
    t.resize(std::size_t(n));
    return t;
}

}  // namespace engine::web
