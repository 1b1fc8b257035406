/*
 * Compiles the text of a report expression into a flat list of nodes and evaluates it over a row.
 * Expression::compile runs a recursive-descent ExpressionParser that tokenizes one token ahead and
 * appends each node after its operands, so every node's children sit at lower indexes and the last
 * node added is the root. Field names are turned into column numbers by the caller's resolver at
 * compile time. Each sum() gets its own slot of running totals: accumulate adds the current row to
 * every slot, reset zeroes them, and evaluate reads them back through the Sum nodes.
 */
#include "reportexpr.h"
#include "dberror.h"

namespace Report {

// A text that Number::parse rejects, and a null, both come back as Number().
Number Value::toNumber() const
{
    switch (type) {
    case Num: return num;
    case Text: return Number::parse(text).value_or(Number());
    case Bool: return Number(flag ? 1 : 0);
    case Null: break;
    }
    return Number();
}

// The point character is handed to Number::toGeneral, so a number shows as text with the caller's
// decimal separator.
QString Value::toText(QChar point) const
{
    switch (type) {
    case Num: return num.toGeneral(point);
    case Text: return text;
    case Bool: return flag ? QStringLiteral("True") : QStringLiteral("False");
    case Null: break;
    }
    return QString();
}

namespace {

// pos is where the token starts in the source text; error messages report it.
struct Token
{
    enum Kind { End, Number, Text, Name, Op } kind = End;
    QString text;
    qsizetype pos = 0;
};

} // namespace

class ExpressionParser
{
public:
    // Reads the first token at once: every parse method expects m_tok to hold the current token,
    // which it has not yet consumed.
    ExpressionParser(Expression &e, const QString &text, const Expression::Resolver &resolve)
        : m_e(e), m_text(text), m_resolve(resolve)
    {
        advance();
    }

    // Comparisons do not chain, so in "a = b = c" the second "=" is left over and fails here as
    // extra text.
    int parseAll()
    {
        const int root = parseOr();
        if (m_tok.kind != Token::End)
            fail(QStringLiteral("лишний текст"));
        return root;
    }

private:
    using Node = Expression::Node;

    // Every syntax error throws UserError carrying the whole source and the 1-based position of
    // the current token.
    [[noreturn]] void fail(const QString &what) const
    {
        throw UserError(QStringLiteral("Ошибка в выражении отчета \"%1\" (позиция %2): %3")
                            .arg(m_text)
                            .arg(m_tok.pos + 1)
                            .arg(what));
    }

    // Skips white space, then reads one token into m_tok. When the text runs out, m_tok is left as
    // End at the end position.
    void advance()
    {
        const qsizetype n = m_text.size();
        while (m_pos < n && m_text[m_pos].isSpace())
            ++m_pos;
        m_tok = Token();
        m_tok.pos = m_pos;
        if (m_pos >= n)
            return;
        const QChar c = m_text[m_pos];
        // A leading dot starts a number only when a digit follows: ".5" is a number. Any run of
        // digits and dots is taken, and Number::parse checks it later in parsePrimary.
        if (c.isDigit() || (c == u'.' && m_pos + 1 < n && m_text[m_pos + 1].isDigit())) {
            const qsizetype start = m_pos;
            while (m_pos < n && (m_text[m_pos].isDigit() || m_text[m_pos] == u'.'))
                ++m_pos;
            m_tok.kind = Token::Number;
            m_tok.text = m_text.mid(start, m_pos - start);
        } else if (c == u'\'') {
            ++m_pos;
            QString s;
            while (true) {
                if (m_pos >= n)
                    fail(QStringLiteral("не закрыта кавычка"));
                // A doubled quote inside a string stands for one quote: 'it''s' gives it's.
                if (m_text[m_pos] == u'\'') {
                    if (m_pos + 1 < n && m_text[m_pos + 1] == u'\'') {
                        s += u'\'';
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    break;
                }
                s += m_text[m_pos++];
            }
            m_tok.kind = Token::Text;
            m_tok.text = s;
        } else if (c.isLetter() || c == u'_') {
            const qsizetype start = m_pos;
            // Dots are allowed inside names, so a qualified field name is read as one Name token.
            while (m_pos < n && (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == u'_' || m_text[m_pos] == u'.'))
                ++m_pos;
            m_tok.kind = Token::Name;
            m_tok.text = m_text.mid(start, m_pos - start);
        } else {
            const QString two = m_text.mid(m_pos, 2);
            m_tok.kind = Token::Op;
            // The two-character operators are tried first, so "<=" is never split into "<" and
            // "=".
            if (two == QLatin1String("<>") || two == QLatin1String("<=") || two == QLatin1String(">=")) {
                m_tok.text = two;
                m_pos += 2;
            } else if (QStringLiteral("+-*/(),=<>").contains(c)) {
                m_tok.text = c;
                ++m_pos;
            } else {
                fail(QStringLiteral("непонятный знак «%1»").arg(c));
            }
        }
    }

    bool isOp(const char *op) const { return m_tok.kind == Token::Op && m_tok.text == QLatin1String(op); }
    bool isWord(const char *w) const
    {
        return m_tok.kind == Token::Name && m_tok.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    void expect(const char *op)
    {
        if (!isOp(op))
            fail(QStringLiteral("ожидается «%1»").arg(QLatin1String(op)));
        advance();
    }

    // Returns the new node's index; parent nodes store these indexes in a, b and c.
    int add(Node n)
    {
        m_e.m_nodes.append(std::move(n));
        return int(m_e.m_nodes.size()) - 1;
    }
    int binary(Node::Op op, int a, int b)
    {
        Node n;
        n.op = op;
        n.a = a;
        n.b = b;
        return add(n);
    }

    // Precedence from loosest to tightest: or, and, not, comparison, + and -, * and /, unary sign,
    // primary. The binary loops build left-associative trees, so "a-b-c" parses as "(a-b)-c".
    int parseOr()
    {
        int left = parseAnd();
        while (isWord("or")) {
            advance();
            left = binary(Node::Or, left, parseAnd());
        }
        return left;
    }
    int parseAnd()
    {
        int left = parseNot();
        while (isWord("and")) {
            advance();
            left = binary(Node::And, left, parseNot());
        }
        return left;
    }
    // "not" binds more loosely than comparisons: "not a = b" means "not (a = b)".
    int parseNot()
    {
        if (isWord("not")) {
            advance();
            return binary(Node::Not, parseNot(), -1);
        }
        return parseComparison();
    }
    int parseComparison()
    {
        const int left = parseSum();
        static const struct { const char *op; Node::Op code; } ops[] = {
            {"=", Node::Eq}, {"<>", Node::Ne}, {"<", Node::Lt}, {">", Node::Gt}, {"<=", Node::Le}, {">=", Node::Ge}};
        for (const auto &o : ops) {
            if (isOp(o.op)) {
                advance();
                return binary(o.code, left, parseSum());
            }
        }
        return left;
    }
    int parseSum()
    {
        int left = parseProduct();
        while (isOp("+") || isOp("-")) {
            const Node::Op op = isOp("+") ? Node::Add : Node::Sub;
            advance();
            left = binary(op, left, parseProduct());
        }
        return left;
    }
    int parseProduct()
    {
        int left = parseUnary();
        while (isOp("*") || isOp("/")) {
            const Node::Op op = isOp("*") ? Node::Mul : Node::Div;
            advance();
            left = binary(op, left, parseUnary());
        }
        return left;
    }
    // A unary minus binds more tightly than "*", so "-a*b" is "(-a)*b". A unary plus adds no node.
    int parseUnary()
    {
        if (isOp("-")) {
            advance();
            return binary(Node::Neg, parseUnary(), -1);
        }
        if (isOp("+")) {
            advance();
            return parseUnary();
        }
        return parsePrimary();
    }
    int parsePrimary()
    {
        if (m_tok.kind == Token::Number) {
            const auto n = Number::parse(m_tok.text);
            if (!n)
                fail(QStringLiteral("неверное число"));
            Node node;
            node.constant = Value::number(*n);
            advance();
            return add(node);
        }
        if (m_tok.kind == Token::Text) {
            Node node;
            node.constant = Value::string(m_tok.text);
            advance();
            return add(node);
        }
        if (isOp("(")) {
            advance();
            const int inner = parseOr();
            expect(")");
            return inner;
        }
        if (m_tok.kind != Token::Name)
            fail(QStringLiteral("ожидается значение"));
        const QString name = m_tok.text;
        advance();
        if (!isOp("(")) {
            Node node;
            node.op = Node::Field;
            // With no resolver, every name fails as an unknown field.
            node.field = m_resolve ? m_resolve(name) : -1;
            if (node.field < 0) {
                // m_tok already points past the name, so the position is moved back by the name's
                // length to point at the name itself.
                m_tok.pos -= name.size();
                fail(QStringLiteral("нет поля «%1»").arg(name));
            }
            return add(node);
        }
        advance();
        const QString fn = name.toLower();
        Node node;
        // Nesting is refused through m_inSum: sum(x + sum(y)) fails. Each sum() written in the
        // text gets a fresh slot, so two sum(qty) calls keep separate totals.
        if (fn == QLatin1String("sum")) {
            if (m_inSum)
                fail(QStringLiteral("sum внутри sum"));
            m_inSum = true;
            node.op = Node::Sum;
            node.a = parseOr();
            m_inSum = false;
            node.slot = int(m_e.m_sums.size());
            m_e.m_sums.append(Number());
        } else if (fn == QLatin1String("if")) {
            node.op = Node::If;
            node.a = parseOr();
            expect(",");
            node.b = parseOr();
            expect(",");
            node.c = parseOr();
        } else if (fn == QLatin1String("str")) {
            node.op = Node::Str;
            node.a = parseOr();
        } else {
            fail(QStringLiteral("нет функции «%1»").arg(name));
        }
        expect(")");
        const int index = add(node);
        // The node is recorded only after add() has given it an index, so accumulate can find
        // every Sum node.
        if (node.op == Node::Sum)
            m_e.m_sumNodes.append(index);
        return index;
    }

    Expression &m_e;
    const QString &m_text;
    const Expression::Resolver &m_resolve;
    qsizetype m_pos = 0;
    Token m_tok;
    bool m_inSum = false;
};

Expression Expression::compile(const QString &text, const Resolver &resolve)
{
    Expression e;
    e.m_source = text;
    ExpressionParser parser(e, text, resolve);
    e.m_root = parser.parseAll();
    return e;
}

// Called once per row. With the rows qty=2 price=3 and qty=1 price=5, the slot for sum(qty*price)
// holds 6 and then 11. The '.' point lets a number that str() turns into text inside a sum parse
// back.
void Expression::accumulate(const FieldReader &row)
{
    for (int i = 0; i < m_sumNodes.size(); ++i) {
        const Node &n = m_nodes[m_sumNodes[i]];
        m_sums[n.slot] += eval(n.a, row, QLatin1Char('.')).toNumber();
    }
}

void Expression::reset()
{
    for (Number &s : m_sums)
        s = Number();
}

// Reads the running totals as they stand; it does not change them. An Expression whose root was
// never set evaluates to a null Value.
Value Expression::evaluate(const FieldReader &row, QChar point) const
{
    if (m_root < 0)
        return Value();
    return eval(m_root, row, point);
}

Value Expression::eval(int index, const FieldReader &row, QChar point) const
{
    const Node &n = m_nodes[index];
    switch (n.op) {
    case Node::Const:
        return n.constant;
    case Node::Field:
        return row.field(n.field);
    case Node::Sum:
        return Value::number(m_sums[n.slot]);
    case Node::Neg:
        return Value::number(-eval(n.a, row, point).toNumber());
    case Node::Not:
        return Value::boolean(eval(n.a, row, point).toNumber().isZero());
    case Node::Str:
        return Value::string(eval(n.a, row, point).toText(point));
    case Node::If: {
        const Value c = eval(n.a, row, point);
        // A Bool condition uses its flag; any other value counts as true when its number is not
        // zero. Only the chosen branch is evaluated.
        const bool holds = c.type == Value::Bool ? c.flag : !c.toNumber().isZero();
        return eval(holds ? n.b : n.c, row, point);
    }
    case Node::And:
    case Node::Or: {
        const Value a = eval(n.a, row, point);
        const bool av = a.type == Value::Bool ? a.flag : !a.toNumber().isZero();
        // Short-circuits: the right side is not evaluated when the left side already decides the
        // result.
        if (n.op == Node::And && !av)
            return Value::boolean(false);
        if (n.op == Node::Or && av)
            return Value::boolean(true);
        const Value b = eval(n.b, row, point);
        return Value::boolean(b.type == Value::Bool ? b.flag : !b.toNumber().isZero());
    }
    default:
        break;
    }
    const Value a = eval(n.a, row, point);
    const Value b = eval(n.b, row, point);
    // Addition joins the operands as text if either one is text: 'A' + 'B' gives "AB". The other
    // arithmetic operators always convert both operands to numbers.
    const bool texts = a.type == Value::Text || b.type == Value::Text;
    switch (n.op) {
    case Node::Add:
        if (texts)
            return Value::string(a.toText(point) + b.toText(point));
        return Value::number(a.toNumber() + b.toNumber());
    case Node::Sub: return Value::number(a.toNumber() - b.toNumber());
    case Node::Mul: return Value::number(a.toNumber() * b.toNumber());
    case Node::Div: return Value::number(a.toNumber() / b.toNumber());
    default: break;
    }
    // Comparisons: texts as texts when both are texts, otherwise as numbers.
    int cmp;
    // A mixed comparison such as '10' > 9 compares the numbers 10 and 9. Two texts are compared
    // with QString::compare, which is case-sensitive.
    if (a.type == Value::Text && b.type == Value::Text)
        cmp = a.text.compare(b.text);
    else
        cmp = a.toNumber().compare(b.toNumber());
    switch (n.op) {
    case Node::Eq: return Value::boolean(cmp == 0);
    case Node::Ne: return Value::boolean(cmp != 0);
    case Node::Lt: return Value::boolean(cmp < 0);
    case Node::Gt: return Value::boolean(cmp > 0);
    case Node::Le: return Value::boolean(cmp <= 0);
    case Node::Ge: return Value::boolean(cmp >= 0);
    default: break;
    }
    return Value();
}

} // namespace Report
