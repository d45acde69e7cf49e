// The fields of the native SDK's ad callback ("VideoCallBack"): position name,
// result, ecpm, sid, agent name and open type, as far as the message carried them.
// Reading never fails: a missing field is "", a result that is not true or false
// is Failed, an ecpm that is not a decimal 32-bit integer is 0.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "publisher/sdk/ADResult.h"

namespace Kf {

class ADParam {
public:
    ADParam() = default;
    /// Splits "name#true#1000#sid#agent#video" at every "#"; extra fields are ignored.
    static ADParam Parse(const std::string& text);

    /// Entries in the order they were added; keys are unique.
    std::vector<std::pair<std::string, std::string>> mDict;

    void Set(const std::string& key, const std::string& value);
    /// The stored value, or "" when the key is absent.
    std::string GetValue(const std::string& key) const;
    std::string GetPositionName() const { return GetValue("positionName"); }
    /// "true" (any case, blanks around ignored) is Success; anything else Failed.
    ADResult GetResult() const;
    /// The ecpm as a decimal 32-bit integer; empty or anything else gives 0.
    int32_t GetEcpm() const;
    std::string GetSid() const { return GetValue("sid"); }
    std::string GetAgentName() const { return GetValue("agentName"); }
    std::string GetOpenType() const { return GetValue("openType"); }
    /// "{positionName: banner, result: true}".
    std::string ToString() const;
};

}  // namespace Kf
