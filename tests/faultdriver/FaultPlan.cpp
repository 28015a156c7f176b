/*
 * Turns the fault keywords of a connection string into a plan and decides call by call whether
 * that plan strikes. The parser splits the string at semicolons, reads the keywords it knows and
 * hands back the other pairs for the real driver. Each later call is compared with the plan's
 * targets; a match moves the plan's counter, and the mode decides from the counter whether this
 * match fails. The plan takes no lock although matching changes it, so callers have to serialise
 * their use of it.
 */
#include "FaultPlan.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>

namespace faultdriver {
namespace {

std::string upper(std::string text)
{
    // The parameter is unsigned because toupper is undefined for negative values, which a plain
    // char can hold for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    // Both positions are inclusive, hence the + 1: in "  ab " they are 2 and 3, which gives two
    // characters.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Accepts a known name in any case, or else a decimal number, so attributes missing from the table
// can still be targeted.
long attributeNumber(const std::string& name)
{
    static const std::map<std::string, long> known = {
        {"ROW_ARRAY_SIZE", SQL_ATTR_ROW_ARRAY_SIZE},
        {"QUERY_TIMEOUT", SQL_ATTR_QUERY_TIMEOUT},
        {"LOGIN_TIMEOUT", SQL_ATTR_LOGIN_TIMEOUT},
        {"CONNECTION_TIMEOUT", SQL_ATTR_CONNECTION_TIMEOUT},
        {"ROW_BIND_TYPE", SQL_ATTR_ROW_BIND_TYPE},
        {"ROWS_FETCHED_PTR", SQL_ATTR_ROWS_FETCHED_PTR},
        {"ROW_STATUS_PTR", SQL_ATTR_ROW_STATUS_PTR},
        {"AUTOCOMMIT", SQL_ATTR_AUTOCOMMIT},
        {"CLOSE", SQL_CLOSE},
        {"UNBIND", SQL_UNBIND},
        {"RESET_PARAMS", SQL_RESET_PARAMS},
        {"ROLLBACK", SQL_ROLLBACK},
        {"COMMIT", SQL_COMMIT},
    };
    auto found = known.find(upper(name));
    return found != known.end() ? found->second : std::strtol(name.c_str(), nullptr, 10);
}

// Splits at semicolons outside braces.
std::vector<std::string> pairs(const std::string& text)
{
    std::vector<std::string> parts;
    std::string current;
    bool braced = false;
    for (char c : text) {
        if (c == '{')
            braced = true;
        else if (c == '}')
            braced = false;
        if (c == ';' && !braced) {
            parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // Adds the last pair, which has no semicolon after it; a string that ends in one adds nothing
    // here.
    if (!current.empty())
        parts.push_back(current);
    return parts;
}

} // namespace

bool FaultPlan::names(const std::string& function) const
{
    return std::any_of(targets.begin(), targets.end(), [&](const Target& t) { return t.function == function; });
}

bool FaultPlan::fails(const std::string& function, long attribute, unsigned long value)
{
    const bool match = std::any_of(targets.begin(), targets.end(), [&](const Target& target) {
        if (target.function != function)
            return false;
        // A target attribute of -1 stands for any attribute.
        if (target.attribute != -1 && target.attribute != attribute)
            return false;
        // One row at a time is what every driver can do.
        return !(function == "SQLSetStmtAttr" && target.attribute == SQL_ATTR_ROW_ARRAY_SIZE && value <= 1);
    });
    if (!match)
        return false;
    ++matched;
    // The counter is shared by all targets of the plan. With number 2, the second match fails: if
    // fromOn is set, so does each later one, otherwise the third passes again.
    return fromOn ? matched >= number : matched == number;
}

std::string FaultPlan::messageFor(const std::string& function) const
{
    if (!message.empty())
        return message;
    const std::string prefix = "[Fault driver]";
    // The effects are tested before the state, because their message must fit the effect even if
    // the plan also names a state such as HYT00.
    if (effect == Effect::RowError)
        return prefix + "Injected error in one row of " + function;
    if (effect == Effect::Warning || effect == Effect::CutLength)
        return prefix + "String data, right truncated";
    if (state == "HYT00")
        return prefix + "Timeout expired in " + function;
    if (state == "08S01")
        return prefix + "Communication link failure in " + function;
    if (state == "IM001")
        return prefix + "Driver does not support " + function;
    if (state == "HYC00")
        return prefix + "Optional feature not implemented: " + function;
    return prefix + "Injected fault in " + function;
}

std::pair<FaultPlan, std::string> FaultPlan::parse(const std::string& connectionString)
{
    FaultPlan plan;
    std::string rest;
    for (const std::string& pair : pairs(connectionString)) {
        const size_t equals = pair.find('=');
        const std::string key = upper(trimmed(pair.substr(0, equals)));
        const std::string value = equals == std::string::npos ? std::string() : trimmed(pair.substr(equals + 1));
        if (key == "FAULT") {
            size_t start = 0;
            // The missing comma after the last item is taken to be at the end of the value: for
            // "A,B" start goes 0, 2, 4, and 4 is past the size of 3. Empty items are skipped.
            while (start <= value.size()) {
                const size_t comma = std::min(value.find(',', start), value.size());
                const std::string item = trimmed(value.substr(start, comma - start));
                if (!item.empty()) {
                    const size_t colon = item.find(':');
                    // The function name keeps its case, unlike the keywords, and has to be spelled
                    // exactly as the driver reports it.
                    Target target{item.substr(0, colon)};
                    if (colon != std::string::npos)
                        target.attribute = attributeNumber(item.substr(colon + 1));
                    plan.targets.push_back(target);
                }
                start = comma + 1;
            }
        } else if (key == "FAULTSTATE") {
            plan.state = upper(value);
        } else if (key == "FAULTDIAG") {
            plan.diagnosticsLost = upper(value) == "LOST";
        } else if (key == "FAULTEFFECT") {
            static const std::map<std::string, Effect> effects = {{"FAIL", Effect::Fail},
                                                                  {"ROWERROR", Effect::RowError},
                                                                  {"WARNING", Effect::Warning},
                                                                  {"CUTLENGTH", Effect::CutLength},
                                                                  {"OTHERROWS", Effect::OtherRows},
                                                                  {"DELAY", Effect::Delay}};
            auto found = effects.find(upper(value));
            plan.effect = found != effects.end() ? found->second : Effect::Fail;
        } else if (key == "FAULTROW") {
            // Text that is not a number reads as 0 and so becomes row 1.
            plan.row = std::max(1L, std::strtol(value.c_str(), nullptr, 10));
        } else if (key == "FAULTDELAY") {
            plan.delayMilliseconds = std::max(0L, std::strtol(value.c_str(), nullptr, 10));
        } else if (key == "FAULTMESSAGE") {
            plan.message = value;
        } else if (key == "FAULTMODE") {
            const std::string mode = upper(value);
            if (mode == "ALWAYS") {
                plan.fromOn = true;
                plan.number = 1;
            } else if (mode.rfind("FROM:", 0) == 0) {
                plan.fromOn = true;
                plan.number = std::strtol(mode.c_str() + 5, nullptr, 10);
            } else if (mode.rfind("AT:", 0) == 0) {
                plan.number = std::strtol(mode.c_str() + 3, nullptr, 10);
            }
        } else {
            // Passes the pair on as it was written: "DSN=a;FAULT=SQLFetch;UID=b" leaves
            // "DSN=a;UID=b".
            rest += (rest.empty() ? "" : ";") + pair;
        }
    }
    return {plan, rest};
}

} // namespace faultdriver
