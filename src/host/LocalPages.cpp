/*
 * Turns one of three page names into an address and opens it in the browser. openLocalPage gets
 * the address from localPageUrl, takes an empty one as a refusal, and otherwise passes it to a new
 * tab in an Emscripten build or to SDL elsewhere.
 */
#include "host/LocalPages.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <SDL.h>
#endif

#include <cstdio>
#include <filesystem>

namespace host {

namespace {

// Works byte by byte, so a UTF-8 path is encoded as its single bytes: é, the bytes C3 A9, becomes
// %C3%A9, and a space becomes %20. The slash stays, as it separates the folders.
std::string percentEncoded(const std::string& path) {
    std::string out;
    for (unsigned char c : path) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                     c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out += char(c);
        } else {
            // Room for the percent sign, two hex digits and the closing zero.
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

}  // namespace

#ifdef __EMSCRIPTEN__
// A new tab that cannot reach back into the game's page.
EM_JS(int, openTab, (const char* url), {
    var w = window.open(UTF8ToString(url), "_blank");
    if (!w) return 0;
    w.opener = null;
    return 1;
});
#endif

std::string localPageUrl(const std::string& page) {
    if (page != "agreement" && page != "privacy" && page != "more-games") return "";
#ifdef __EMSCRIPTEN__
    // Served next to the game's page.
    return "pages/" + page + ".html";
#endif
    std::error_code ec;
    // A file URL needs the full path, so a relative asset folder is resolved against the working
    // directory.
    std::filesystem::path p = std::filesystem::absolute(std::string(FW_ASSET_DIR) + "/pages/" + page + ".html", ec);
    if (ec) return "";
    return "file://" + percentEncoded(p.lexically_normal().string());
}

bool openLocalPage(const std::string& page, std::string* why) {
    std::string url = localPageUrl(page);
    if (url.empty()) {
        if (why) *why = "no bundled page " + page;
        return false;
    }
#ifdef __EMSCRIPTEN__
    if (!openTab(url.c_str())) {
        if (why) *why = "cannot open " + url + ": the browser blocked the new tab";
        return false;
    }
#else
    if (SDL_OpenURL(url.c_str()) != 0) {
        if (why) *why = std::string("cannot open ") + url + ": " + SDL_GetError();
        return false;
    }
#endif
    return true;
}

}  // namespace host
