/*
 * Checks how a typed birth date becomes the dd.MM.yyyy text used as a container password. Each row
 * goes through normalisedBirthDate, which answers with the padded date or with nothing when the
 * input is not an accepted form of a real day.
 */
#include "pages/decrypt_workflow/state/birth_date.h"

#include <gtest/gtest.h>

namespace dormelo {
namespace {

// Missing zeros are added, so "1.2.1990" gives "01.02.1990", and eight digits are split 2-2-4.
// Seven digits are refused: "1021990" could be read as 1.02. or as 10.2. The year 2000 has a leap
// day because it divides by 400; 1900 does not.
TEST(BirthDate, WrittenFormsBecomeTheContainerPassword) {
    const struct {
        const char* name;
        QString typed;
        std::optional<QString> password;
    } cases[] = {
        {"as the password", "01.02.1990", "01.02.1990"},
        {"day and month of one digit", "1.2.1990", "01.02.1990"},
        {"day of one digit only", "1.12.1990", "01.12.1990"},
        {"spaces and tabs around", " \t01.2.1990 \n", "01.02.1990"},
        {"eight digits", "01021990", "01.02.1990"},
        {"eight digits with spaces around", "  31121999 ", "31.12.1999"},
        {"leap day", "29.2.2000", "29.02.2000"},

        {"empty", "", std::nullopt},
        {"only spaces", "   ", std::nullopt},
        {"no such day", "31.02.1990", std::nullopt},
        {"no such month", "1.13.1990", std::nullopt},
        {"day zero", "0.1.1990", std::nullopt},
        {"no leap year", "29.02.1900", std::nullopt},
        {"year zero", "01.01.0000", std::nullopt},
        {"two-digit year", "1.2.90", std::nullopt},
        {"six digits", "010290", std::nullopt},
        {"seven digits", "1021990", std::nullopt},
        {"five-digit year", "1.2.19900", std::nullopt},
        {"three-digit day", "001.2.1990", std::nullopt},
        {"spaces inside", "1. 2. 1990", std::nullopt},
        {"dashes", "1-2-1990", std::nullopt},
        {"two dots", "1..2.1990", std::nullopt},
        {"trailing dot", "1.2.1990.", std::nullopt},
        {"letters after", "01.02.1990x", std::nullopt},
        {"sign", "+1.2.1990", std::nullopt},
        {"digits of another script", "١.٢.١٩٩٠", std::nullopt},
        {"full-width digits", "０１.０２.１９９０", std::nullopt},
    };
    // A failed row does not stop the loop, so one run names each row that differs.
    for (const auto& c : cases) {
        EXPECT_EQ(normalisedBirthDate(c.typed), c.password) << c.name;
    }
}

} // namespace
} // namespace dormelo
