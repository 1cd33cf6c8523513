#include "common/text_between.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

struct Case {
    const char* text;
    const char* start;
    const char* end;
    bool strict;
    const char* expected;
};

TEST(TextBetween, CutsBetweenFirstMarkers) {
    const Case cases[] = {
        {"<-draft;old->*.ppt", "<-", "->", true, "draft;old"},
        {"<-draft;old->*.ppt", "<-", "->", false, "draft;old"},
        // The end marker is searched only after the start marker.
        {"->a<-b->c->", "<-", "->", true, "b"},
        {"a<-b<-c->d", "<-", "->", true, "b<-c"},
        {"<-->x", "<-", "->", true, ""},
        // Missing markers: strict gives nothing, otherwise the side stays uncut.
        {"*.ppt;*.pptx", "<-", "->", true, ""},
        {"*.ppt;*.pptx", "<-", "->", false, "*.ppt;*.pptx"},
        {"<-draft", "<-", "->", true, ""},
        {"<-draft", "<-", "->", false, "draft"},
        {"draft->*.ppt", "<-", "->", true, ""},
        {"draft->*.ppt", "<-", "->", false, "draft"},
        {"<-a->*.ppt", "->", "", false, "*.ppt"},
        {"*.ppt", "->", "", false, "*.ppt"},
        // Empty markers count as missing.
        {"abc", "", "", false, "abc"},
        {"abc", "", "c", true, ""},
        {"abc", "a", "", true, ""},
        // Markers are compared with letter case.
        {"xSTARTyENDz", "start", "end", false, "xSTARTyENDz"},
        {"xSTARTyENDz", "START", "END", true, "y"},
        {"", "<-", "->", false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextBetween(c.text, c.start, c.end, c.strict), c.expected)
            << c.text << " [" << c.start << "," << c.end << "] strict=" << c.strict;
    }
}

}  // namespace
}  // namespace pictavo
