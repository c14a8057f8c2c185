// Recursive descent over the text; the optional left operand stands in front of it as a number.
#include "expression.h"

#include <cmath>
#include <cctype>
#include <charconv>
#include <string>

namespace qx {

namespace {

// Evaluates typed arithmetic in one pass over the text, with one method per precedence level.
// Evaluate settles the overlong and the empty text and leaves the rest to Run, which descends
// through Sum, Product, Unary and Primary, while Primary goes back to Sum inside parentheses. They
// share the cursor pos_, which only moves forward, and a nullopt from one level ends the whole
// evaluation. Spaces are not skipped, so text containing one is refused.
class Parser {
public:
    Parser(std::string_view text, std::optional<double> left) : text_(text), left_(left) {}

    std::optional<double> Run()
    {
        const std::optional<double> v = Sum(0);
        // Text left over after a complete sum makes the input invalid: with 10 as left operand,
        // "(3)" stops at position 0 and is refused.
        if (!v || pos_ != text_.size() || left_) return std::nullopt;
        if (!std::isfinite(*v)) return std::nullopt;
        return v;
    }

private:
    char Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }

    std::optional<double> Sum(int depth)
    {
        std::optional<double> v = Product(depth);
        // Folding in a loop groups from the left: "8-3-2" gives 5, then 3.
        while (v && (Peek() == '+' || Peek() == '-')) {
            const char op = text_[pos_++];
            const std::optional<double> r = Product(depth);
            if (!r) return std::nullopt;
            v = op == '+' ? *v + *r : *v - *r;
        }
        return v;
    }

    std::optional<double> Product(int depth)
    {
        std::optional<double> v = Unary(depth);
        while (v && (Peek() == '*' || Peek() == '/')) {
            const char op = text_[pos_++];
            const std::optional<double> r = Unary(depth);
            if (!r) return std::nullopt;
            v = op == '*' ? *v * *r : *v / *r;
        }
        return v;
    }

    std::optional<double> Unary(int depth)
    {
        if (left_) { // the left operand is the first primary of the expression
            const double v = *left_;
            // The operand is taken before a sign is looked at, so with 10 on the left "-3"
            // subtracts and gives 7. The reset makes later primaries come from the text.
            left_.reset();
            return v;
        }
        if (Peek() == '+' || Peek() == '-') {
            // Signs and parentheses share one limit, which bounds the recursion. Depth is passed
            // by value, so neighbouring groups do not add up.
            if (++depth > MaxExpressionDepth) return std::nullopt;
            const char op = text_[pos_++];
            const std::optional<double> v = Unary(depth);
            if (!v) return std::nullopt;
            return op == '-' ? -*v : *v;
        }
        return Primary(depth);
    }

    std::optional<double> Primary(int depth)
    {
        if (Peek() == '(') {
            if (++depth > MaxExpressionDepth) return std::nullopt;
            ++pos_;
            const std::optional<double> v = Sum(depth);
            if (!v || Peek() != ')') return std::nullopt;
            ++pos_;
            return v;
        }
        const size_t start = pos_;
        bool digits = false;
        while (std::isdigit(static_cast<unsigned char>(Peek()))) {
            ++pos_;
            digits = true;
        }
        if (Peek() == '.') {
            ++pos_;
            while (std::isdigit(static_cast<unsigned char>(Peek()))) {
                ++pos_;
                digits = true;
            }
        }
        if (!digits) return std::nullopt;
        // from_chars ignores the process locale (which the GUI sets) and takes a leading ".".
        double v = 0.0;
        const char* first = text_.data() + start;
        const char* last = text_.data() + pos_;
        std::string padded;
        if (*first == '.') { // from_chars wants a digit before the point
            padded = "0" + std::string(first, last);
            first = padded.data();
            last = padded.data() + padded.size();
        }
        const auto [end, ec] = std::from_chars(first, last, v);
        if (ec != std::errc() || end != last) return std::nullopt;
        return v;
    }

    std::string_view text_;
    std::optional<double> left_;
    size_t pos_ = 0;
};

} // namespace

std::optional<double> Evaluate(std::string_view text, std::optional<double> leftOperand)
{
    if (text.size() > MaxExpressionLength) return std::nullopt;
    // Empty text stands for the left operand itself, if there is one and it is finite.
    if (text.empty()) return leftOperand && std::isfinite(*leftOperand) ? leftOperand : std::nullopt;
    return Parser(text, leftOperand).Run();
}

} // namespace qx
