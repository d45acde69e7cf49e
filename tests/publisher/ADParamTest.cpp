// The SDK's callback string, field by field.
#include <gtest/gtest.h>

#include "publisher/sdk/ADParam.h"

using Kf::ADParam;
using Kf::ADResult;

// Parse splits at each # and reads by place: position, result, ecpm, sid, agent, open type. An
// empty piece keeps its place, so in "skin_mfzs#true##s" the ecpm is 0 and the sid is still s.
TEST(ADParamTest, CallbackStringsReadAsTheirFields) {
    struct Case {
        const char* text;
        const char* position;
        ADResult result;
        // The lowest value is written -2147483647 - 1 in the table because 2147483648 does not fit
        // an int literal.
        int32_t ecpm;
        const char* sid;
        const char* openType;
    };
    // Success needs the word true, in any case and with spaces around it allowed; yes and 1 fail.
    // The ecpm must be a whole decimal int32 with at most one sign. Otherwise it is 0, so 12abc
    // does not read as 12, and 2147483648 is out of range.
    const Case cases[] = {
        {"skin_mfzs#true#1000#s1#agent#video", "skin_mfzs", ADResult::Success, 1000, "s1", "video"},
        {"skin_mfzs#TRUE#7#s#a#v", "skin_mfzs", ADResult::Success, 7, "s", "v"},
        {"skin_mfzs# True #7", "skin_mfzs", ADResult::Success, 7, "", ""},
        {"skin_mfzs#false", "skin_mfzs", ADResult::Failed, 0, "", ""},
        {"skin_mfzs#FaLsE#-12", "skin_mfzs", ADResult::Failed, -12, "", ""},
        {"skin_mfzs", "skin_mfzs", ADResult::Failed, 0, "", ""},
        {"skin_mfzs#true##s", "skin_mfzs", ADResult::Success, 0, "s", ""},
        {"skin_mfzs#true#1#s#a#video#extra#more", "skin_mfzs", ADResult::Success, 1, "s", "video"},
        {"", "", ADResult::Failed, 0, "", ""},
        {"#", "", ADResult::Failed, 0, "", ""},
        {"p#yes#1", "p", ADResult::Failed, 1, "", ""},
        {"p#1#1", "p", ADResult::Failed, 1, "", ""},
        {"p#true#12abc", "p", ADResult::Success, 0, "", ""},
        {"p#true#1.5", "p", ADResult::Success, 0, "", ""},
        {"p#true#0x10", "p", ADResult::Success, 0, "", ""},
        {"p#true#2147483647", "p", ADResult::Success, 2147483647, "", ""},
        {"p#true#-2147483648", "p", ADResult::Success, -2147483647 - 1, "", ""},
        {"p#true#2147483648", "p", ADResult::Success, 0, "", ""},
        {"p#true#+42", "p", ADResult::Success, 42, "", ""},
        {"p#true#+-4", "p", ADResult::Success, 0, "", ""},
        {"p#true#-", "p", ADResult::Success, 0, "", ""},
        {"p#true# 15 ", "p", ADResult::Success, 15, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ADParam p = ADParam::Parse(c.text);
        EXPECT_EQ(p.GetPositionName(), c.position);
        EXPECT_EQ(p.GetResult(), c.result);
        EXPECT_EQ(p.GetEcpm(), c.ecpm);
        EXPECT_EQ(p.GetSid(), c.sid);
        EXPECT_EQ(p.GetOpenType(), c.openType);
    }
}

TEST(ADParamTest, TextFormListsTheFieldsInOrderAndAbsentKeysReadEmpty) {
    ADParam p = ADParam::Parse("banner#true#5");
    EXPECT_EQ(p.ToString(), "{positionName: banner, result: true, ecpm: 5}");
    // Three pieces make three entries; missing fields are not stored as empty ones.
    EXPECT_EQ(p.mDict.size(), 3u);
    EXPECT_EQ(p.GetAgentName(), "");
    EXPECT_EQ(p.GetValue("nothing"), "");
    // The seventh piece, g, has no field and is dropped.
    EXPECT_EQ(ADParam::Parse("a#b#c#d#e#f#g").mDict.size(), 6u);
}
