#include <gtest/gtest.h>

#include "gui/controls/VqLabel.h"
#include "platform/vcl/Controls.h"
#include "setup/window/ControlFactories.h"

namespace {

// The common look of a label: Arial 15 in the text grey, transparent, no
// glow, one line sized to its text, owned by and placed on its owner.
TEST(CreateLabelTest, MakesAOneLineLabelWithTheCommonLook) {
    TWinControl owner(nullptr);
    VqLabel* label = CreateLabel(&owner, L"Destination folder:");
    ASSERT_NE(nullptr, label);
    EXPECT_EQ(&owner, label->Owner());
    EXPECT_EQ(&owner, label->Parent());
    EXPECT_EQ(L"Destination folder:", label->Caption());
    EXPECT_EQ(L"Arial", label->Font()->Name());
    EXPECT_EQ(15, label->Font()->Height());
    EXPECT_EQ(static_cast<TColor>(0xDEDEDE), label->Font()->Color());
    EXPECT_TRUE(label->Transparent());
    EXPECT_FALSE(label->WordWrap());
    EXPECT_TRUE(label->AutoSize());
    EXPECT_TRUE(label->Visible());
    EXPECT_EQ(taLeftJustify, label->Alignment());
    EXPECT_EQ(0u, label->Radiation()->Radius());
    EXPECT_EQ(0, label->Radiation()->Spread());
    EXPECT_TRUE(label->ShowHint());
    // Sized to the one line: wider for a longer text, same height.
    const int width = label->Width();
    const int height = label->Height();
    EXPECT_GT(width, 0);
    EXPECT_GE(height, 15);
    label->SetCaption(L"Destination folder: and more");
    EXPECT_GT(label->Width(), width);
    EXPECT_EQ(height, label->Height());
}

}  // namespace
