// KeyValueStore in the browser build: the page's localStorage, in place of the SQLite file (the web build
// links this file instead of ../KeyValueStore.cpp).
//
// Strings sit under their key as given ("Data" is "Data" in the page's storage), integers under "int:" +
// key in decimal, so the two kinds never overwrite each other, as on the desktop. Every Set is written by
// the browser before the call returns; Flush has nothing left to do. A write the browser refuses
// (setItem throwing QuotaExceededError when the origin's storage is full, SecurityError when storage is
// blocked) returns false and leaves the old value as it was; lastError() names the key, the size and the
// browser's reason, never the value. Once TabLock::Request was made, writes are refused while this tab
// does not hold the lock. The path names the store in messages only: one origin has one
// storage.
#include <emscripten.h>

#include <charconv>
#include <climits>
#include <map>
#include <string>
#include <utility>

#include "engine/core/Log.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/platform/Platform.h"

namespace engine {
namespace {

// clang-format off
// Every call leaves its text (a value read or the reason of a failure) in skycrowdHost.text; PageText
// copies it out. Return codes: >= 0 a length in UTF-8 bytes, -1 no such key, -2 failed (text: why).
EM_JS(int, skycrowd_page_store_open, (), {
    var h = globalThis.skycrowdHost || (globalThis.skycrowdHost = {});
    try {
        var s = window.localStorage;
        if (!s) throw new Error("window.localStorage is not there");
        s.getItem("Data");
        return 0;
    } catch (e) {
        h.text = (e && e.name ? e.name + ": " : "") + (e && e.message ? e.message : String(e));
        return -2;
    }
});

EM_JS(int, skycrowd_page_store_get, (const char* key, int keyLen), {
    var h = globalThis.skycrowdHost || (globalThis.skycrowdHost = {});
    try {
        var v = window.localStorage.getItem(UTF8ToString(key, keyLen));
        if (v === null) return -1;
        h.text = v;
        return lengthBytesUTF8(v);
    } catch (e) {
        h.text = (e && e.name ? e.name + ": " : "") + (e && e.message ? e.message : String(e));
        return -2;
    }
});

EM_JS(int, skycrowd_page_store_set, (const char* key, int keyLen, const char* value, int valueLen), {
    var h = globalThis.skycrowdHost || (globalThis.skycrowdHost = {});
    if (h.tab && h.tab !== "held") {
        h.text = h.tab === "in-use" ? "another tab plays this save" : "this tab does not hold the save yet";
        return -2;
    }
    try {
        window.localStorage.setItem(UTF8ToString(key, keyLen), UTF8ToString(value, valueLen));
        return 0;
    } catch (e) {
        var why = e && e.name === "QuotaExceededError" ? "the browser's storage for this page is full" :
                  "the browser refused the write";
        h.text = why + " (" + (e && e.name ? e.name + ": " : "") + (e && e.message ? e.message : String(e)) +
                 "; " + valueLen + " bytes)";
        return -2;
    }
});

EM_JS(int, skycrowd_page_store_remove, (const char* key, int keyLen), {
    var h = globalThis.skycrowdHost || (globalThis.skycrowdHost = {});
    if (h.tab && h.tab !== "held") {
        h.text = h.tab === "in-use" ? "another tab plays this save" : "this tab does not hold the save yet";
        return -2;
    }
    try {
        window.localStorage.removeItem(UTF8ToString(key, keyLen));
        return 0;
    } catch (e) {
        h.text = (e && e.name ? e.name + ": " : "") + (e && e.message ? e.message : String(e));
        return -2;
    }
});

EM_JS(void, skycrowd_page_store_text, (char* out, int room), { stringToUTF8(globalThis.skycrowdHost.text || "", out, room); });
// clang-format on

std::string PageText(int length) {
    std::string text(std::size_t(length) + 1, '\0');
    skycrowd_page_store_text(text.data(), length + 1);
    text.resize(std::size_t(length));
    return text;
}

std::string LastReason() {
    // The reason is short; its length is asked for by reading it once.
    std::string buf(512, '\0');
    skycrowd_page_store_text(buf.data(), int(buf.size()));
    buf.resize(buf.find('\0'));
    return buf;
}

constexpr std::string_view kIntPrefix = "int:";

std::string IntKey(std::string_view key) {
    return std::string(kIntPrefix) + std::string(key);
}

}  // namespace

// In memory (OpenInMemory): two maps. In the page: nothing to hold, the browser keeps it all.
struct KeyValueStore::Db {
    bool memory = false;
    std::map<std::string, std::string, std::less<>> strings;
    std::map<std::string, int, std::less<>> ints;
};

KeyValueStore::KeyValueStore(std::unique_ptr<Db> db, std::string path, bool readOnly)
    : db_(std::move(db)), path_(std::move(path)), readOnly_(readOnly) {}

KeyValueStore::~KeyValueStore() {
    if (Platform::Get().store() == this) Platform::Get().SetStore(nullptr);
}

std::unique_ptr<KeyValueStore> KeyValueStore::Open(const std::string& path, std::string& error) {
    if (skycrowd_page_store_open() != 0) {
        error = "the page's storage (localStorage) cannot be used: " + LastReason();
        return nullptr;
    }
    return std::unique_ptr<KeyValueStore>(
        new KeyValueStore(std::make_unique<Db>(), path.empty() ? "localStorage" : path, false));
}

std::unique_ptr<KeyValueStore> KeyValueStore::OpenReadOnly(const std::string& path, std::string& error) {
    auto store = Open(path, error);
    if (store) store->readOnly_ = true;
    return store;
}

std::unique_ptr<KeyValueStore> KeyValueStore::OpenInMemory() {
    auto db = std::make_unique<Db>();
    db->memory = true;
    return std::unique_ptr<KeyValueStore>(new KeyValueStore(std::move(db), "", false));
}

void KeyValueStore::Fail(std::string_view operation, std::string_view key, int /*code*/, bool log) const {
    lastError_ = "KeyValueStore " + (path_.empty() ? std::string("(in memory)") : path_) + ": " +
                 std::string(operation);
    if (!key.empty()) lastError_ += " \"" + std::string(key) + "\"";
    lastError_ += ": " + LastReason();
    // As on the desktop: a refused write is the caller's to report, a failed read is logged here once.
    if (log && !failing_) Log::Warning(lastError_);
    failing_ = true;
}

bool KeyValueStore::HasKey(std::string_view key) const {
    if (db_->memory) return db_->strings.count(key) != 0 || db_->ints.count(key) != 0;
    const std::string ik = IntKey(key);
    const int s = skycrowd_page_store_get(key.data(), int(key.size()));
    const int i = s == -1 ? skycrowd_page_store_get(ik.data(), int(ik.size())) : s;
    if (s == -2 || i == -2) {
        Fail("HasKey", key, 0);
        return false;
    }
    return s >= 0 || i >= 0;
}

std::string KeyValueStore::GetString(std::string_view key, std::string_view fallback) const {
    if (db_->memory) {
        auto it = db_->strings.find(key);
        return it == db_->strings.end() ? std::string(fallback) : it->second;
    }
    const int n = skycrowd_page_store_get(key.data(), int(key.size()));
    if (n == -2) Fail("GetString", key, 0);
    if (n < 0) return std::string(fallback);
    return PageText(n);
}

int KeyValueStore::GetInt(std::string_view key, int fallback) const {
    if (db_->memory) {
        auto it = db_->ints.find(key);
        return it == db_->ints.end() ? fallback : it->second;
    }
    const std::string ik = IntKey(key);
    const int n = skycrowd_page_store_get(ik.data(), int(ik.size()));
    if (n == -2) Fail("GetInt", key, 0);
    if (n < 0) return fallback;
    const std::string text = PageText(n);
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) {
        // Edited by hand in the browser's tools, most likely: say so, and keep the text.
        lastError_ = "KeyValueStore " + path_ + ": GetInt \"" + std::string(key) + "\": \"" + ik +
                     "\" does not hold a 32-bit integer";
        if (!failing_) Log::Warning(lastError_);
        failing_ = true;
        return fallback;
    }
    return value;
}

bool KeyValueStore::SetString(std::string_view key, std::string_view value) {
    if (readOnly_) {
        lastError_ = "KeyValueStore " + path_ + ": SetString \"" + std::string(key) + "\": opened read-only";
        return false;
    }
    if (db_->memory) {
        db_->strings.insert_or_assign(std::string(key), std::string(value));
        return true;
    }
    if (skycrowd_page_store_set(key.data(), int(key.size()), value.data(), int(value.size())) != 0) {
        Fail("SetString", key, 0, /*log=*/false);
        return false;
    }
    failing_ = false;
    return true;
}

bool KeyValueStore::SetInt(std::string_view key, int value) {
    if (readOnly_) {
        lastError_ = "KeyValueStore " + path_ + ": SetInt \"" + std::string(key) + "\": opened read-only";
        return false;
    }
    if (db_->memory) {
        db_->ints.insert_or_assign(std::string(key), value);
        return true;
    }
    const std::string ik = IntKey(key);
    const std::string text = std::to_string(value);
    if (skycrowd_page_store_set(ik.data(), int(ik.size()), text.data(), int(text.size())) != 0) {
        Fail("SetInt", key, 0, /*log=*/false);
        return false;
    }
    failing_ = false;
    return true;
}

bool KeyValueStore::DeleteKey(std::string_view key) {
    if (readOnly_) {
        lastError_ = "KeyValueStore " + path_ + ": DeleteKey \"" + std::string(key) + "\": opened read-only";
        return false;
    }
    if (db_->memory) {
        if (auto it = db_->strings.find(key); it != db_->strings.end()) db_->strings.erase(it);
        if (auto it = db_->ints.find(key); it != db_->ints.end()) db_->ints.erase(it);
        return true;
    }
    const std::string ik = IntKey(key);
    if (skycrowd_page_store_remove(key.data(), int(key.size())) != 0 ||
        skycrowd_page_store_remove(ik.data(), int(ik.size())) != 0) {
        Fail("DeleteKey", key, 0, /*log=*/false);
        return false;
    }
    failing_ = false;
    return true;
}

bool KeyValueStore::Flush() {
    return true;
}

void KeyValueStore::SetBusyTimeout(int) {}

}  // namespace engine
