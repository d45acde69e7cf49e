/*
 * Splits a callback message at each "#" into an ordered list of key and value pairs, where a
 * part's place alone decides its key. The typed readers go through GetValue, so an absent field
 * reaches them as an empty string and ends in their default, not in an error.
 */
#include "publisher/sdk/ADParam.h"

#include <cctype>
#include <charconv>

namespace Kf {

namespace {

// Index i names the i-th part of the message, so this order must match the sender's; a swap would
// relabel values without any error.
const char* const kKeys[] = {"positionName", "result", "ecpm", "sid", "agentName", "openType"};

std::string trimmed(const std::string& s) {
    // The casts matter: std::isspace is undefined for a negative char, which a non-ASCII byte can
    // be.
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

ADParam ADParam::Parse(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    // Empty parts are kept so that later fields hold their places: "a##b" gives "a", "", "b", and
    // an empty text gives one empty part.
    for (;;) {
        size_t p = text.find('#', start);
        parts.push_back(text.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) break;
        start = p + 1;
    }
    ADParam param;
    for (size_t i = 0; i < parts.size() && i < std::size(kKeys); ++i) param.Set(kKeys[i], parts[i]);
    return param;
}

void ADParam::Set(const std::string& key, const std::string& value) {
    for (auto& kv : mDict)
        if (kv.first == key) {
            kv.second = value;
            return;
        }
    mDict.emplace_back(key, value);
}

std::string ADParam::GetValue(const std::string& key) const {
    for (auto& kv : mDict)
        if (kv.first == key) return kv.second;
    return "";
}

ADResult ADParam::GetResult() const {
    // Only a plain "true" counts as watched: a garbled field must not unlock anything.
    return lower(trimmed(GetValue("result"))) == "true" ? ADResult::Success : ADResult::Failed;
}

int32_t ADParam::GetEcpm() const {
    std::string s = trimmed(GetValue("ecpm"));
    if (s.empty()) return 0;
    // A sign, then decimal digits only; the value must fit in 32 bits.
    size_t digits = (s[0] == '+' || s[0] == '-') ? 1 : 0;
    if (digits == s.size()) return 0;
    for (size_t i = digits; i < s.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return 0;
    // std::from_chars takes a leading "-" but not "+", so "+12" is parsed from the "1".
    const char* b = s.data() + (s[0] == '+' ? 1 : 0);
    const char* e = s.data() + s.size();
    int32_t v = 0;
    auto r = std::from_chars(b, e, v);
    // 2147483648 passes the digit check but is out of range here, so it gives 0.
    if (r.ec != std::errc() || r.ptr != e) return 0;
    return v;
}

std::string ADParam::ToString() const {
    std::string s = "{";
    for (size_t i = 0; i < mDict.size(); ++i) {
        if (i) s += ", ";
        s += mDict[i].first + ": " + mDict[i].second;
    }
    return s + "}";
}

}  // namespace Kf
