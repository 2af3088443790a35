/*
 * Tests VqButtonAppearance, which owns six state bitmaps at indexes 0 to 5. It picks a state's
 * image through a fallback chain, copies written bitmaps into its own images, reports each change
 * with the image's index, and loads four images from files. kProperties maps each index to its
 * getter and setter, and ImageAt reads images through that table. Recorder captures the sender and
 * index of every change report. BmpBytes writes the one-colour files that the load fixture puts in
 * a temporary folder.
 */
#include "gui/controls/VqButtonAppearance.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "support/PixelProbe.h"
#include "support/TestSupport.h"

namespace {

using Getter = TBitmap* (VqButtonAppearance::*)() const;
using Setter = void (VqButtonAppearance::*)(TBitmap*);

// One row per image: a name for failure messages, member pointers to its getter and setter, and
// the index the appearance reports for it.
struct Property {
    const char* name;
    Getter get;
    Setter set;
    int index;
};

// Rows are in index order because ImageAt indexes this array by image index, so each row's index
// must equal its position.
const std::array<Property, 6> kProperties{{
    {"Raised", &VqButtonAppearance::Raised, &VqButtonAppearance::SetRaised, 0},
    {"Sunken", &VqButtonAppearance::Sunken, &VqButtonAppearance::SetSunken, 1},
    {"Hovered", &VqButtonAppearance::Hovered, &VqButtonAppearance::SetHovered, 2},
    {"Disabled", &VqButtonAppearance::Disabled, &VqButtonAppearance::SetDisabled, 3},
    {"Focused", &VqButtonAppearance::Focused, &VqButtonAppearance::SetFocused, 4},
    {"Active", &VqButtonAppearance::Active, &VqButtonAppearance::SetActive, 5},
}};

// Records the indexes an appearance reports.
struct Recorder {
    // indexes and senders grow together, so entry k of each belongs to the same report.
    std::vector<int> indexes;
    std::vector<TObject*> senders;
    void Changed(TObject* sender, int index) {
        senders.push_back(sender);
        indexes.push_back(index);
    }
    // Binds this recorder to the event; each test declares the recorder before the appearance, so
    // the recorder is still alive while the appearance is destroyed.
    VqAppearanceChangeEvent Event() { return VqAppearanceChangeEvent(this, &Recorder::Changed); }
};

// Fills through the canvas brush, so color is a TColor laid out as 0x00BBGGRR; for example,
// 0x00336699 gives blue 0x33, green 0x66 and red 0x99.
void FillBitmap(TBitmap& bitmap, int width, int height, TColor color) {
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(width, height);
    bitmap.Canvas()->Brush()->SetColor(color);
    bitmap.Canvas()->FillRect(TRect(0, 0, width, height));
}

TBitmap* ImageAt(const VqButtonAppearance& appearance, int index) {
    // index must be 0 to 5, because std::array's operator[] does no range check.
    return (appearance.*kProperties[static_cast<size_t>(index)].get)();
}

// Blue, green, red of pixel (x, y) of a 32-bit bitmap.
std::array<BYTE, 3> PixelAt(TBitmap* bitmap, int x, int y) {
    // In a 32-bit bitmap each pixel's bytes are stored blue first, so the array is ordered {blue,
    // green, red}.
    const BYTE* p = testsupport::PixelBytes(*bitmap, x, y);
    return {p[0], p[1], p[2]};
}

// A 24-bit BMP file of one colour (r, g, b).
std::string BmpBytes(int width, int height, BYTE r, BYTE g, BYTE b) {
    // BMP rows are padded to a multiple of four bytes; for example, width 5 needs 15 bytes, and
    // (15 + 3) & ~3 gives 16.
    const int rowBytes = (width * 3 + 3) & ~3;
    const int imageBytes = rowBytes * height;
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    file.bfType = 0x4D42;
    // The pixel rows start right after the two headers, since a 24-bit BMP has no colour table.
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + static_cast<DWORD>(imageBytes);
    info.biSize = sizeof(info);
    info.biWidth = width;
    // A positive height means bottom-up rows, but every row is the same here, so row order does
    // not matter.
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof(file));
    bytes.append(reinterpret_cast<const char*>(&info), sizeof(info));
    std::string row(static_cast<size_t>(rowBytes), '\0');
    for (int x = 0; x < width; ++x) {
        // Each pixel is stored blue, green, red, and any padding bytes at the row's end stay zero.
        row[static_cast<size_t>(3 * x)] = static_cast<char>(b);
        row[static_cast<size_t>(3 * x + 1)] = static_cast<char>(g);
        row[static_cast<size_t>(3 * x + 2)] = static_cast<char>(r);
    }
    for (int y = 0; y < height; ++y) {
        bytes += row;
    }
    return bytes;
}

// --- A new appearance holds six separate, empty images ----------------------

TEST(VqButtonAppearance, NewAppearanceHasSixSeparateEmptyImagesAndShowsRaisedForEveryState) {
    VqButtonAppearance appearance;
    // Comparing each image with every earlier one proves that no two getters return the same
    // bitmap.
    for (int i = 0; i < 6; ++i) {
        TBitmap* image = ImageAt(appearance, i);
        ASSERT_NE(image, nullptr) << kProperties[static_cast<size_t>(i)].name;
        EXPECT_TRUE(VqButtonAppearance::IsBitmapEmpty(image));
        for (int j = 0; j < i; ++j) {
            EXPECT_NE(image, ImageAt(appearance, j));
        }
    }
    // States outside 0 to 5 fall back to Raised, and so does every state while all six images are
    // empty.
    for (int state : {-1, 0, 1, 2, 3, 4, 5, 6, 9}) {
        EXPECT_EQ(appearance.GetStateImage(state), appearance.Raised()) << state;
    }
}

TEST(VqButtonAppearance, IsBitmapEmptyForNullOrAZeroSide) {
    TBitmap wide;
    wide.SetSize(4, 0);
    TBitmap tall;
    tall.SetSize(0, 4);
    TBitmap filled;
    filled.SetSize(1, 1);
    EXPECT_TRUE(VqButtonAppearance::IsBitmapEmpty(nullptr));
    EXPECT_TRUE(VqButtonAppearance::IsBitmapEmpty(&wide));
    EXPECT_TRUE(VqButtonAppearance::IsBitmapEmpty(&tall));
    EXPECT_FALSE(VqButtonAppearance::IsBitmapEmpty(&filled));
}

// --- State image: own image when filled, else the fallback chain ------------

TEST(VqButtonAppearance, StateImageTakesTheFirstFilledImageOfItsChainForEveryFilling) {
    // Images tried in order; the last one is taken even when empty.
    const std::array<std::vector<int>, 6> chains{{
        {0}, {1, 2, 0}, {2, 0}, {3, 0}, {4, 2, 0}, {5, 2, 0},
    }};
    // filled runs through all 64 subsets of the six images; bit i set means image i gets a 2x2
    // size.
    for (int filled = 0; filled < 64; ++filled) {
        VqButtonAppearance appearance;
        for (int i = 0; i < 6; ++i) {
            if (filled & (1 << i)) {
                ImageAt(appearance, i)->SetSize(2, 2);
            } else if (i % 2 == 1) {
                // Odd-index images left unfilled get a nonzero width with zero height, to show
                // that such an image still counts as empty in the chain.
                ImageAt(appearance, i)->SetSize(3, 0);  // a width alone is still empty
            }
        }
        for (int state = 0; state < 6; ++state) {
            const std::vector<int>& chain = chains[static_cast<size_t>(state)];
            // Each chain's last entry is the default, taken even when it is empty. For example,
            // with filled = 4 (only Hovered), state 1 tries {1, 2, 0} and gets 2, while state 3
            // tries {3, 0} and gets 0.
            int expected = chain.back();
            for (int candidate : chain) {
                if (filled & (1 << candidate)) {
                    expected = candidate;
                    break;
                }
            }
            EXPECT_EQ(appearance.GetStateImage(state), ImageAt(appearance, expected))
                << "filled mask " << filled << ", state " << state;
        }
        EXPECT_EQ(appearance.GetStateImage(6), appearance.Raised());
        EXPECT_EQ(appearance.GetStateImage(-1), appearance.Raised());
    }
}

// --- Writing a property copies into the owned image and reports its index ---

TEST(VqButtonAppearance, WritingEachPropertyCopiesIntoTheOwnedImageAndReportsItsIndexTwice) {
    // A fresh recorder and appearance for each property keep reports from different properties
    // apart.
    for (const Property& property : kProperties) {
        Recorder recorder;
        VqButtonAppearance appearance(recorder.Event());
        TBitmap* owned = (appearance.*property.get)();
        TBitmap source;
        FillBitmap(source, 3, 2, 0x00336699);

        (appearance.*property.set)(&source);

        // The setter copies into the bitmap the appearance already owns instead of keeping the
        // source's pointer.
        EXPECT_EQ((appearance.*property.get)(), owned) << property.name;
        EXPECT_EQ(owned->Width(), 3) << property.name;
        EXPECT_EQ(owned->Height(), 2) << property.name;
        EXPECT_EQ(PixelAt(owned, 2, 1), (std::array<BYTE, 3>{0x33, 0x66, 0x99})) << property.name;
        // Each property write reports its own index exactly twice, and this test pins that count.
        EXPECT_EQ(recorder.indexes, (std::vector<int>{property.index, property.index}))
            << property.name;
        for (TObject* sender : recorder.senders) {
            EXPECT_EQ(sender, &appearance);
        }
        // Writing one property leaves all five other images empty.
        for (int other = 0; other < 6; ++other) {
            if (other != property.index) {
                EXPECT_TRUE(VqButtonAppearance::IsBitmapEmpty(ImageAt(appearance, other)));
            }
        }
    }
}

TEST(VqButtonAppearance, WritingNullEmptiesTheImageWithTheSameTwoReports) {
    Recorder recorder;
    VqButtonAppearance appearance(recorder.Event());
    appearance.Hovered()->SetSize(5, 5);
    // Resizing the owned image reports changes too, so they are cleared to count only the null
    // write's reports.
    recorder.indexes.clear();

    appearance.SetHovered(nullptr);

    EXPECT_TRUE(VqButtonAppearance::IsBitmapEmpty(appearance.Hovered()));
    EXPECT_EQ(recorder.indexes, (std::vector<int>{2, 2}));
}

// Indexes -1 and 6 fall outside 0 to 5, so SetImage writes no image and reports nothing.
TEST(VqButtonAppearance, SetImageOutsideTheSixIndexesChangesAndReportsNothing) {
    Recorder recorder;
    VqButtonAppearance appearance(recorder.Event());
    TBitmap source;
    FillBitmap(source, 2, 2, clRed);
    appearance.SetImage(6, &source);
    appearance.SetImage(-1, &source);
    EXPECT_TRUE(recorder.indexes.empty());
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(VqButtonAppearance::IsBitmapEmpty(ImageAt(appearance, i)));
    }
}

TEST(VqButtonAppearance, ChangingAnOwnedImageDirectlyReportsItsIndex) {
    Recorder recorder;
    VqButtonAppearance appearance(recorder.Event());
    appearance.Disabled()->SetSize(4, 4);
    // The owned bitmaps report their own changes, a resize and a canvas draw alike, not only
    // writes through the setters.
    ASSERT_FALSE(recorder.indexes.empty());
    for (int index : recorder.indexes) {
        EXPECT_EQ(index, 3);
    }
    recorder.indexes.clear();
    appearance.Disabled()->Canvas()->FillRect(TRect(0, 0, 2, 2));
    ASSERT_FALSE(recorder.indexes.empty());
    for (int index : recorder.indexes) {
        EXPECT_EQ(index, 3);
    }
}

TEST(VqButtonAppearance, WithoutAHandlerChangesAreSilent) {
    VqButtonAppearance appearance;
    TBitmap source;
    FillBitmap(source, 2, 2, clBlue);
    appearance.SetActive(&source);
    EXPECT_EQ(appearance.Active()->Width(), 2);
}

TEST(VqButtonAppearance, DestroyingTheAppearanceReportsNothing) {
    Recorder recorder;
    {
        VqButtonAppearance appearance(recorder.Event());
        appearance.Raised()->SetSize(2, 2);
        // Clears the reports from the resize, so any report left must come from destroying the
        // appearance.
        recorder.indexes.clear();
    }
    EXPECT_TRUE(recorder.indexes.empty());
}

// --- Assign copies the six images; another class is the assignment error ----

TEST(VqButtonAppearance, AssignCopiesAllSixImagesIntoTheDestinationsOwnBitmaps) {
    VqButtonAppearance source;
    for (int i = 0; i < 6; ++i) {
        FillBitmap(*ImageAt(source, i), i + 1, 2, static_cast<TColor>(0x10 * (i + 1)));
    }
    Recorder recorder;
    VqButtonAppearance dest(recorder.Event());
    std::array<TBitmap*, 6> owned{};
    for (int i = 0; i < 6; ++i) {
        owned[static_cast<size_t>(i)] = ImageAt(dest, i);
    }

    // dest's owned pointers are saved first, so the checks below can tell copying into them from
    // taking source's bitmaps.
    dest.Assign(&source);

    for (int i = 0; i < 6; ++i) {
        TBitmap* image = ImageAt(dest, i);
        EXPECT_EQ(image, owned[static_cast<size_t>(i)]);
        EXPECT_NE(image, ImageAt(source, i));
        EXPECT_EQ(image->Width(), i + 1);
        EXPECT_EQ(image->Height(), 2);
        EXPECT_EQ(PixelAt(image, i, 1)[2], 0x10 * (i + 1));
    }
    // Assign reports each index once and in order 0 to 5, unlike a setter's two reports per write.
    EXPECT_EQ(recorder.indexes, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST(VqButtonAppearance, AssignWithAnotherClassOnEitherSideIsTheAssignmentErrorAndWritesNothing) {
    Recorder recorder;
    VqButtonAppearance appearance(recorder.Event());
    TBitmap bitmap;
    FillBitmap(bitmap, 3, 3, clRed);
    recorder.indexes.clear();

    // Assigning from another class or from null throws EAssignError either way round; afterwards
    // there are no reports, Raised is still empty and the bitmap keeps its width.
    EXPECT_THROW(appearance.Assign(&bitmap), EAssignError);
    EXPECT_THROW(appearance.Assign(nullptr), EAssignError);
    EXPECT_THROW(bitmap.Assign(&appearance), EAssignError);

    EXPECT_TRUE(recorder.indexes.empty());
    EXPECT_TRUE(VqButtonAppearance::IsBitmapEmpty(appearance.Raised()));
    EXPECT_EQ(bitmap.Width(), 3);
}

// --- Loading the four state images from files -------------------------------

class VqButtonAppearanceLoad : public ::testing::Test {
protected:
    // The four files have widths 4 to 7, all with height 3, so each loaded image can be told apart
    // by its width; raised is pure red.
    void SetUp() override {
        ASSERT_TRUE(testsupport::WriteFileBytes(dir_ / "raised.bmp", BmpBytes(4, 3, 255, 0, 0)));
        ASSERT_TRUE(testsupport::WriteFileBytes(dir_ / "sunken.bmp", BmpBytes(5, 3, 0, 255, 0)));
        ASSERT_TRUE(testsupport::WriteFileBytes(dir_ / "hovered.bmp", BmpBytes(6, 3, 0, 0, 255)));
        ASSERT_TRUE(testsupport::WriteFileBytes(dir_ / "disabled.bmp", BmpBytes(7, 3, 9, 9, 9)));
    }
    // Load appends each file name straight to this folder string, as the last test shows.
    std::wstring Folder() const { return testsupport::Widen(dir_.path()); }

    testsupport::TempDir dir_;
};

TEST_F(VqButtonAppearanceLoad, LoadsTheFourStateImagesFromTheFolderAndReportsEachIndex) {
    Recorder recorder;
    VqButtonAppearance appearance(recorder.Event());
    TBitmap* raised = appearance.Raised();

    appearance.Load(Folder(), L"raised.bmp", L"sunken.bmp", L"hovered.bmp", L"disabled.bmp");

    EXPECT_EQ(appearance.Raised(), raised);
    EXPECT_EQ(appearance.Raised()->Width(), 4);
    EXPECT_EQ(appearance.Sunken()->Width(), 5);
    EXPECT_EQ(appearance.Hovered()->Width(), 6);
    EXPECT_EQ(appearance.Disabled()->Width(), 7);
    // The 24-bit file is loaded as pf32bit; its pixel (3, 2) reads {blue, green, red} = {0, 0,
    // 255}, the red that was written.
    EXPECT_EQ(appearance.Raised()->PixelFormat(), pf32bit);
    EXPECT_EQ(PixelAt(appearance.Raised(), 3, 2), (std::array<BYTE, 3>{0, 0, 255}));
    EXPECT_TRUE(VqButtonAppearance::IsBitmapEmpty(appearance.Focused()));
    EXPECT_TRUE(VqButtonAppearance::IsBitmapEmpty(appearance.Active()));
    // Every report names one of the four loaded images, each at least once, in order.
    std::vector<int> distinct;
    // Collapsing runs of repeated indexes accepts any number of reports per image but requires the
    // images 0, 1, 2, 3 in that order.
    for (int index : recorder.indexes) {
        if (distinct.empty() || distinct.back() != index) {
            distinct.push_back(index);
        }
    }
    EXPECT_EQ(distinct, (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(VqButtonAppearanceLoad, AnEmptyOrNullNameLeavesThatImageAndTheOthersStillLoad) {
    VqButtonAppearance appearance;
    // Hovered is prefilled 2x2 red, so the empty name must leave it as it was, while the null name
    // leaves Raised empty.
    FillBitmap(*appearance.Hovered(), 2, 2, clRed);
    const std::wstring folder = Folder();

    appearance.Load(folder.c_str(), nullptr, L"sunken.bmp", L"", L"disabled.bmp");

    EXPECT_TRUE(VqButtonAppearance::IsBitmapEmpty(appearance.Raised()));
    EXPECT_EQ(appearance.Sunken()->Width(), 5);
    EXPECT_EQ(appearance.Hovered()->Width(), 2);
    EXPECT_EQ(PixelAt(appearance.Hovered(), 1, 1), (std::array<BYTE, 3>{0, 0, 255}));
    EXPECT_EQ(appearance.Disabled()->Width(), 7);
}

TEST_F(VqButtonAppearanceLoad, AFileThatCannotBeLoadedIsReportedAndTheRemainingImagesStillLoad) {
    // seams records the message boxes raised during this test, so their count and text can be
    // checked.
    testsupport::RecordingSeams seams;
    VqButtonAppearance appearance;
    FillBitmap(*appearance.Sunken(), 2, 2, clRed);

    appearance.Load(Folder(), L"raised.bmp", L"missing.bmp", L"hovered.bmp", L"disabled.bmp");

    ASSERT_EQ(seams.boxes.size(), 1u);
    // The text is a fixed prefix plus the full path; the failed image, Sunken, keeps its earlier
    // 2-pixel width, and the next images still load.
    EXPECT_EQ(seams.boxes[0].text, "Can not load image " + (dir_ / "missing.bmp"));
    EXPECT_EQ(appearance.Sunken()->Width(), 2);
    EXPECT_EQ(appearance.Raised()->Width(), 4);
    EXPECT_EQ(appearance.Hovered()->Width(), 6);
    EXPECT_EQ(appearance.Disabled()->Width(), 7);
}

TEST_F(VqButtonAppearanceLoad, TheNameFollowsTheFolderWithoutAnAddedSeparator) {
    testsupport::RecordingSeams seams;
    VqButtonAppearance appearance;
    std::wstring folder = Folder();
    folder.pop_back();  // no trailing backslash

    // Only the raised name is given; the empty names load nothing, so the one recorded box comes
    // from the separator-less path.
    appearance.Load(folder, L"raised.bmp", L"", L"", L"");

    ASSERT_EQ(seams.boxes.size(), 1u);
    EXPECT_EQ(seams.boxes[0].text, "Can not load image " + testsupport::Narrow(folder) + "raised.bmp");
    EXPECT_TRUE(VqButtonAppearance::IsBitmapEmpty(appearance.Raised()));
}

}  // namespace
