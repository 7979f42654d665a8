/*
 * Decides whether a condition string from an XML data file holds, judged by display and program
 * facts that an optionally installed callback fills in over built-in defaults.
 * EvaluateXMLCondition splits the text at and/or separators, strips a leading "!" and hands each
 * term to EvaluateTerm, which compares the term's hash against the known names. A leading number
 * in the whole text yields one shared fallback result that unknown terms and unset flags take.
 */
#include "engine/foundation/xml_conditions.h"

#include "engine/foundation/hash.h"
#include "engine/foundation/types.h"

namespace KX {

namespace {

// The installed fact source; null means the built-in defaults.
XMLConditionSource condition_source = nullptr;

// The value of the decimal number the condition text begins with, or 0 when
// it does not begin with a digit. Saturates instead of overflowing.
long LeadingNumber(const char* condition) {
    long value = 0;
    // Reading stops at the first non-digit, so "800x" gives 800 and "x800" gives 0.
    for (const char* p = condition; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // Stops at the first value above 1000000000 instead of reading further digits.
        if (value > 1000000000L)
            return value;
    }
    return value;
}

// One term without its "!", `length` bytes at `term`. `size_rule` is the
// outcome of the screen-size fallback for the whole condition.
bool EvaluateTerm(const char* term, unsigned length, const XMLConditionFacts& facts,
                  bool size_rule) {
    // An empty term, as in "a&&b" or a lone "!", is hashed as the empty string and, matching no
    // known name, takes size_rule.
    u32 hash = length ? GenerateHashFromString(term, length) : kEmptyStringHash;
    int dpi = facts.screen_dpi;
    int aspect = facts.aspect_ratio_class;
    int size = facts.screen_size_class;
    switch (hash) {
    case HashOf("linux"):
    case HashOf("desktop"):
    case HashOf("aros"):
    case HashOf("amiga"):
        return true;
    case HashOf("xhdpi"): return dpi > 260;
    case HashOf("hdpi"): return dpi > 200 && dpi <= 260;
    case HashOf("mdpi"): return dpi > 130 && dpi <= 200;
    case HashOf("ldpi"): return dpi <= 130;
    case HashOf("aspect_4x3"): return aspect == 0;
    case HashOf("aspect_3x4"): return aspect == 1;
    case HashOf("aspect_3x2"): return aspect == 2;
    case HashOf("aspect_2x3"): return aspect == 3;
    case HashOf("aspect_16x9"): return aspect == 4;
    case HashOf("aspect_9x16"): return aspect == 5;
    case HashOf("aspect_16x10"): return aspect == 6;
    case HashOf("aspect_10x16"): return aspect == 7;
    case HashOf("aspect_wide"): return aspect > 3;
    case HashOf("small_screen"): return size == 0;
    case HashOf("normal_screen"): return size == 1;
    case HashOf("large_screen"): return size == 2;
    case HashOf("xlarge_screen"): return size == 3;
    case HashOf("show_fps"): return facts.show_fps || size_rule;
    case HashOf("internet"): return facts.internet || size_rule;
    case HashOf("onlinescores"): return facts.online_scores || size_rule;
    case HashOf("amigaold"): return facts.old_graphics_card || size_rule;
    case HashOf("antique_device"): return facts.antique_device || size_rule;
    default: return size_rule;
    }
}

bool IsAnd(char c) { return c == '&' || c == '+'; }
bool IsOr(char c) { return c == ',' || c == '|'; }

}  // namespace

void SetXMLConditionSource(XMLConditionSource source) {
    condition_source = source;
}

void GetXMLConditionFacts(XMLConditionFacts& facts) {
    facts = XMLConditionFacts();
    if (condition_source)
        condition_source(facts);
}

bool EvaluateXMLCondition(const char* condition, const XMLConditionFacts& facts) {
    if (!condition)
        return false;
    long number = LeadingNumber(condition);
    // Example: for "800" with screen_largest_size 1024, number is 800 and size_rule is true, so
    // the term "800", unknown by name, holds; with a 640-pixel window it does not.
    bool size_rule = number > 0 && facts.screen_largest_size >= number;

    bool result = true;
    bool combine_with_and = true;  // the first term joins the initial true
    const char* p = condition;
    for (;;) {
        const char* term = p;
        while (*p && !IsAnd(*p) && !IsOr(*p))
            ++p;
        bool negated = *term == '!';
        if (negated)
            ++term;
        unsigned length = term < p ? static_cast<unsigned>(p - term) : 0;
        bool value = EvaluateTerm(term, length, facts, size_rule) != negated;
        // No precedence: "a|b&c" folds as (true && a), then || b, then && c.
        result = combine_with_and ? (result && value) : (result || value);
        if (!*p)
            return result;
        // The separator that ended this term decides how the next one joins; a trailing separator
        // makes one more, empty term.
        combine_with_and = IsAnd(*p);
        ++p;
    }
}

}  // namespace KX
