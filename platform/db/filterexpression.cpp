/*
 * Parses a filter text into a tree of nodes and then evaluates that tree for one row at a time,
 * using SQL's three-valued logic. The constructor tokenizes the text, and a recursive-descent
 * Parser builds the tree; precedence runs from or (loosest) to and, then not and parentheses, then
 * a single comparison. bind must resolve every field operand to an index and a type before matches
 * is called, because evaluate reads fields only through that index. matches accepts a row only
 * when the root evaluates to True, so Unknown hides the row just as False does.
 */
#include "filterexpression.h"
#include "errors.h"
#include <QRegularExpression>
#include <vector>

namespace vestra::db {

namespace {

// Unknown comes from a NULL operand or from two values that cannot be compared.
enum class Truth { False, True, Unknown };

// False outweighs Unknown, so "unknown and false" is False; Unknown combined with True stays
// Unknown.
Truth both(Truth a, Truth b)
{
    if (a == Truth::False || b == Truth::False)
        return Truth::False;
    return a == Truth::True && b == Truth::True ? Truth::True : Truth::Unknown;
}

// True outweighs Unknown; only two Falses give False.
Truth either(Truth a, Truth b)
{
    if (a == Truth::True || b == Truth::True)
        return Truth::True;
    return a == Truth::False && b == Truth::False ? Truth::False : Truth::Unknown;
}

// Unknown stays Unknown, so negating a comparison with a NULL still hides the row.
Truth negate(Truth a)
{
    return a == Truth::Unknown ? a : (a == Truth::True ? Truth::False : Truth::True);
}

struct Token {
    enum Kind { Name, Text, Number, Date, Operator, Open, Close, End } kind = End;
    QString text;
};

[[noreturn]] void syntaxError(const QString &filter, const QString &detail)
{
    throw DatabaseError(QStringLiteral("过滤条件有误（%1）：%2").arg(detail, filter));
}

// The result always ends with exactly one End token, which peek and take rely on to stay inside
// the vector. An unclosed quote, bracket or date, a lone "!", or any other unrecognised character
// throws through syntaxError.
std::vector<Token> tokenize(const QString &text)
{
    std::vector<Token> tokens;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // A doubled quote inside the text stands for one quote, so 'it''s' gives it's.
        if (c == u'\'') {
            QString value;
            ++i;
            for (;;) {
                if (i >= n)
                    syntaxError(text, QStringLiteral("引号不配对"));
                if (text[i] == u'\'') {
                    if (i + 1 < n && text[i + 1] == u'\'') {
                        value += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i++];
            }
            tokens.push_back({Token::Text, value});
        } else if (c == u'#' || c == u'[') {
            const QChar close = c == u'#' ? u'#' : u']';
            const qsizetype end = text.indexOf(close, i + 1);
            if (end < 0)
                syntaxError(text, QStringLiteral("括号不配对"));
            tokens.push_back({c == u'#' ? Token::Date : Token::Name, text.mid(i + 1, end - i - 1).trimmed()});
            i = end + 1;
        } else if (c == u'(' || c == u')') {
            tokens.push_back({c == u'(' ? Token::Open : Token::Close, QString(c)});
            ++i;
        } else if (c == u'=' || c == u'<' || c == u'>' || c == u'!') {
            QString op(c);
            if (i + 1 < n && ((c != u'=' && text[i + 1] == u'=') || (c == u'<' && text[i + 1] == u'>')))
                op += text[i + 1];
            // A "!" that is not followed by "=" is not an operator.
            if (op == u"!")
                syntaxError(text, QStringLiteral("无效的运算符"));
            tokens.push_back({Token::Operator, op});
            i += op.size();
        } else if (c.isDigit() || ((c == u'-' || c == u'+' || c == u'.') && i + 1 < n && (text[i + 1].isDigit() || text[i + 1] == u'.'))) {
            qsizetype j = i + 1;
            while (j < n && (text[j].isDigit() || text[j] == u'.'))
                ++j;
            tokens.push_back({Token::Number, text.mid(i, j - i)});
            i = j;
        } else if (c.isLetter() || c == u'_') {
            qsizetype j = i + 1;
            while (j < n && (text[j].isLetterOrNumber() || text[j] == u'_' || text[j] == u'.'))
                ++j;
            tokens.push_back({Token::Name, text.mid(i, j - i)});
            i = j;
        } else {
            syntaxError(text, QStringLiteral("无法识别的字符 ") + c);
        }
    }
    tokens.push_back({Token::End, {}});
    return tokens;
}

// The comparison ignores case, so AND, And and and all act as the keyword.
bool isKeyword(const Token &token, const char *word)
{
    return token.kind == Token::Name && token.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// "%" and "*" stand for any text, everything else matches itself without case.
QRegularExpression likePattern(const QString &pattern)
{
    // Every other character is escaped, so "." or "+" in a pattern matches itself. For example
    // '001%' becomes 001.* anchored at both ends, so the whole text must match. The
    // dot-matches-everything option lets % span line breaks in memo text.
    QString expression;
    for (const QChar c : pattern) {
        if (c == u'%' || c == u'*')
            expression += QStringLiteral(".*");
        else
            expression += QRegularExpression::escape(QString(c));
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(expression),
                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
}

// Bool counts as numeric, so true and false compare with numbers as 1 and 0.
bool isNumeric(FieldType type)
{
    return type == FieldType::Integer || type == FieldType::Bool || type == FieldType::Decimal || type == FieldType::Float;
}

// The texts "true" and "false" map to 1 and 0, so a Bool field compared with 'True' still works. A
// conversion that reports failure or throws gives nullopt, which makes the comparison Unknown.
std::optional<Decimal> numberOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.compare(u"true", Qt::CaseInsensitive) == 0)
            return Decimal(1);
        if (text.compare(u"false", Qt::CaseInsensitive) == 0)
            return Decimal(0);
    }
    bool ok = false;
    Decimal d;
    try {
        d = Decimal::fromVariant(value, &ok);
    } catch (const std::exception &) {
        ok = false;
    }
    return ok ? std::optional<Decimal>(d) : std::nullopt;
}

// Only operator< is used, so this works alike for Decimal, double and QDateTime.
int sign(auto a, auto b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Orders two non-NULL values of the given types; nullopt when they cannot be compared.
std::optional<int> compareValues(const QVariant &a, FieldType typeA, const QVariant &b, FieldType typeB)
{
    // A DateTime on either side wins, and the other side is converted with Field::convert. A
    // DatabaseError thrown there leaves matches unhandled.
    if (typeA == FieldType::DateTime || typeB == FieldType::DateTime) {
        const QVariant x = typeA == FieldType::DateTime ? a : Field::convert(a, FieldType::DateTime);
        const QVariant y = typeB == FieldType::DateTime ? b : Field::convert(b, FieldType::DateTime);
        return sign(x.toDateTime(), y.toDateTime());
    }
    if (isNumeric(typeA) || isNumeric(typeB)) {
        // When either side is Float, doubles are compared if both sides convert. Otherwise the
        // comparison falls back to Decimal, and nullopt results when either side still fails.
        if (typeA == FieldType::Float || typeB == FieldType::Float) {
            bool okA = false, okB = false;
            const double x = a.toDouble(&okA), y = b.toDouble(&okB);
            if (okA && okB)
                return sign(x, y);
        }
        const auto x = numberOf(a);
        const auto y = numberOf(b);
        if (!x || !y)
            return std::nullopt;
        return sign(*x, *y);
    }
    // Both sides are rendered with textOf and compared without case, so 'ABC' = 'abc' holds. The
    // ordering is textual, so for two String fields '10' sorts before '9'.
    return Field::textOf(a, typeA).compare(Field::textOf(b, typeB), Qt::CaseInsensitive);
}

} // namespace

// Or and And use left and right, Not uses only left, and the leaf kinds use operands a and b. A
// literal operand gets its type at parse time; a field operand gets its index and type from bind.
struct FilterExpression::Node {
    enum Kind { Or, And, Not, Compare, Like, IsNull } kind = Compare;
    std::unique_ptr<Node> left, right; // Or, And, Not (left only)

    struct Operand {
        bool isField = false;
        QString name;
        FieldRef field;
        QVariant value; // literal
        FieldType type = FieldType::Other;
    };
    Operand a, b;
    QString op;     // Compare
    bool negated = false; // not like, is not null
    QRegularExpression pattern;

    QVariant valueOf(const Operand &operand, const std::function<QVariant(int)> &fieldValue) const
    {
        return operand.isField ? fieldValue(operand.field.index) : operand.value;
    }

    Truth evaluate(const std::function<QVariant(int)> &fieldValue) const
    {
        switch (kind) {
        case Or:
            return either(left->evaluate(fieldValue), right->evaluate(fieldValue));
        // The right side is evaluated only when the left is not False. Or evaluates both sides.
        case And: {
            const Truth first = left->evaluate(fieldValue);
            return first == Truth::False ? first : both(first, right->evaluate(fieldValue));
        }
        case Not:
            return negate(left->evaluate(fieldValue));
        // An IsNull test is never Unknown: an invalid or null QVariant counts as NULL, and negated
        // flips the answer.
        case IsNull: {
            const QVariant v = valueOf(a, fieldValue);
            const bool null = !v.isValid() || v.isNull();
            return null != negated ? Truth::True : Truth::False;
        }
        // A NULL value gives Unknown, so "x not like 'a%'" hides NULL rows too. The value is
        // matched through its text form, so numbers can be matched as well.
        case Like: {
            const QVariant v = valueOf(a, fieldValue);
            if (!v.isValid() || v.isNull())
                return Truth::Unknown;
            const bool match = pattern.match(Field::textOf(v, a.type)).hasMatch();
            return match != negated ? Truth::True : Truth::False;
        }
        case Compare:
            break;
        }
        const QVariant x = valueOf(a, fieldValue);
        const QVariant y = valueOf(b, fieldValue);
        // A literal null combined with <, >, <= or >= stays a comparison and ends up here as
        // Unknown.
        if (!x.isValid() || x.isNull() || !y.isValid() || y.isNull())
            return Truth::Unknown;
        const auto order = compareValues(x, a.type, y, b.type);
        if (!order)
            return Truth::Unknown;
        const int c = *order;
        bool result = false;
        if (op == u"=")
            result = c == 0;
        else if (op == u"<>" || op == u"!=")
            result = c != 0;
        else if (op == u"<")
            result = c < 0;
        else if (op == u">")
            result = c > 0;
        else if (op == u"<=")
            result = c <= 0;
        else if (op == u">=")
            result = c >= 0;
        return result ? Truth::True : Truth::False;
    }

    // Walks the children first and then this node's operands. Each field name must resolve, or a
    // DatabaseError names the field and the filter. The resolved type decides which rule
    // compareValues applies.
    void bind(const std::function<std::optional<FieldRef>(const QString &)> &resolve, const QString &filter)
    {
        if (left)
            left->bind(resolve, filter);
        if (right)
            right->bind(resolve, filter);
        for (Operand *operand : {&a, &b}) {
            if (!operand->isField)
                continue;
            const auto ref = resolve(operand->name);
            if (!ref)
                throw DatabaseError(QStringLiteral("过滤条件中的字段 %1 不存在：%2").arg(operand->name, filter));
            operand->field = *ref;
            operand->type = ref->type;
        }
    }
};

namespace {

// m_at indexes the current token; each parse level calls the next, tighter one for its operands.
class Parser {
public:
    Parser(const QString &text) : m_text(text), m_tokens(tokenize(text)) {}

    // An empty or all-blank text gives a null root, which isEmpty reports and which matches treats
    // as accepting every row.
    std::unique_ptr<FilterExpression::Node> parse()
    {
        if (m_tokens.front().kind == Token::End)
            return nullptr;
        auto root = parseOr();
        if (peek().kind != Token::End)
            syntaxError(m_text, QStringLiteral("多余的内容 ") + peek().text);
        return root;
    }

private:
    using Node = FilterExpression::Node;

    const Token &peek() const { return m_tokens[m_at]; }
    // The index never advances past the final End token, so reading beyond the end keeps returning
    // End and ends in a syntax error.
    const Token &take() { return m_tokens[m_at < m_tokens.size() - 1 ? m_at++ : m_at]; }

    std::unique_ptr<Node> combine(Node::Kind kind, std::unique_ptr<Node> left, std::unique_ptr<Node> right)
    {
        auto node = std::make_unique<Node>();
        node->kind = kind;
        node->left = std::move(left);
        node->right = std::move(right);
        return node;
    }

    std::unique_ptr<Node> parseOr()
    {
        auto node = parseAnd();
        while (isKeyword(peek(), "or")) {
            take();
            // The chain builds to the left: "a or b or c" becomes Or(Or(a, b), c).
            node = combine(Node::Or, std::move(node), parseAnd());
        }
        return node;
    }

    std::unique_ptr<Node> parseAnd()
    {
        auto node = parseNot();
        while (isKeyword(peek(), "and")) {
            take();
            node = combine(Node::And, std::move(node), parseNot());
        }
        return node;
    }

    std::unique_ptr<Node> parseNot()
    {
        // Prefix not binds tighter than and and recurses, so "not not x" nests two Not nodes.
        if (isKeyword(peek(), "not")) {
            take();
            return combine(Node::Not, parseNot(), nullptr);
        }
        if (peek().kind == Token::Open) {
            take();
            auto node = parseOr();
            if (take().kind != Token::Close)
                syntaxError(m_text, QStringLiteral("缺少右括号"));
            return node;
        }
        return parseComparison();
    }

    // true and false become Bool literals, null becomes an invalid QVariant of type Other, and any
    // other name becomes a field to be bound later.
    Node::Operand parseOperand()
    {
        const Token token = take();
        Node::Operand operand;
        switch (token.kind) {
        case Token::Name:
            if (isKeyword(token, "true") || isKeyword(token, "false")) {
                operand.value = QVariant(isKeyword(token, "true"));
                operand.type = FieldType::Bool;
            } else if (isKeyword(token, "null")) {
                operand.type = FieldType::Other;
            } else {
                operand.isField = true;
                operand.name = token.text;
            }
            return operand;
        case Token::Text:
            operand.value = token.text;
            operand.type = FieldType::String;
            return operand;
        case Token::Number: {
            const auto number = Decimal::parse(token.text);
            if (!number)
                syntaxError(m_text, QStringLiteral("无效的数字 ") + token.text);
            operand.value = number->toVariant();
            operand.type = FieldType::Decimal;
            return operand;
        }
        case Token::Date:
            try {
                operand.value = Field::convert(token.text, FieldType::DateTime);
            } catch (const DatabaseError &) {
                syntaxError(m_text, QStringLiteral("无效的日期 ") + token.text);
            }
            operand.type = FieldType::DateTime;
            return operand;
        // This covers operators, parentheses and End; syntaxError never returns, so control cannot
        // fall off the function.
        default:
            syntaxError(m_text, token.kind == Token::End ? QStringLiteral("条件不完整") : QStringLiteral("意外的 ") + token.text);
        }
    }

    std::unique_ptr<Node> parseComparison()
    {
        auto node = std::make_unique<Node>();
        node->a = parseOperand();
        if (isKeyword(peek(), "is")) {
            take();
            node->kind = Node::IsNull;
            if (isKeyword(peek(), "not")) {
                take();
                node->negated = true;
            }
            if (!isKeyword(take(), "null"))
                syntaxError(m_text, QStringLiteral("is 之后应为 null"));
            return node;
        }
        // This not follows an operand, as in "x not like 'a%'", unlike the prefix not handled in
        // parseNot.
        if (isKeyword(peek(), "not") || isKeyword(peek(), "like")) {
            if (isKeyword(peek(), "not")) {
                take();
                node->negated = true;
            }
            if (!isKeyword(take(), "like"))
                syntaxError(m_text, QStringLiteral("not 之后应为 like"));
            node->kind = Node::Like;
            // The pattern must be quoted text and is compiled once, at parse time.
            const Token pattern = take();
            if (pattern.kind != Token::Text)
                syntaxError(m_text, QStringLiteral("like 之后应为引号中的文字"));
            node->pattern = likePattern(pattern.text);
            return node;
        }
        if (peek().kind != Token::Operator)
            syntaxError(m_text, QStringLiteral("缺少比较运算符"));
        node->op = take().text;
        node->b = parseOperand();
        // "field = null" and "field <> null" test for NULL.
        const bool bNull = !node->b.isField && !node->b.value.isValid();
        const bool aNull = !node->a.isField && !node->a.value.isValid();
        // Only =, <> and != with a literal null turn into IsNull. The swap moves the other operand
        // into a, so "null <> code" becomes code is not null.
        if ((bNull || aNull) && (node->op == u"=" || node->op == u"<>" || node->op == u"!=")) {
            if (aNull)
                std::swap(node->a, node->b);
            node->kind = Node::IsNull;
            node->negated = node->op != u"=";
        }
        return node;
    }

    QString m_text;
    std::vector<Token> m_tokens;
    std::size_t m_at = 0;
};

} // namespace

// Parsing happens here, so a syntax error throws from the constructor, before bind.
FilterExpression::FilterExpression(const QString &text) : m_text(text), m_root(Parser(text).parse()) {}
FilterExpression::~FilterExpression() = default;
FilterExpression::FilterExpression(FilterExpression &&) noexcept = default;
FilterExpression &FilterExpression::operator=(FilterExpression &&) noexcept = default;

bool FilterExpression::isEmpty() const
{
    return !m_root;
}

// Must be called before matches whenever the text names any field.
void FilterExpression::bind(const std::function<std::optional<FieldRef>(const QString &)> &resolve)
{
    if (m_root)
        m_root->bind(resolve, m_text);
}

// An empty filter accepts every row; otherwise only True accepts the row.
bool FilterExpression::matches(const std::function<QVariant(int)> &valueOf) const
{
    return !m_root || m_root->evaluate(valueOf) == Truth::True;
}

} // namespace vestra::db
