"""The game's fixed numbers as src/constants.h defines them, read when the driver is imported, so that
the tests and the game take each number from one place.

The reader is strict: it knows the lines `constexpr TYPE NAME = EXPRESSION;` (TYPE int, Uint32 or
double; EXPRESSION of numbers, names defined above, + - * / and parentheses, evaluated as C++ does)
and the edition's switch `#if EDITION == N` ... `#else` ... `#endif`. Any other `constexpr` line, or
one under another condition, fails the import instead of being skipped, and so does a name looked up
that the header does not define.
"""
import ast
import os
import re

CONSTANTS_H = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir, "src", "constants.h")
EDITIONS = (3, 2)

_CONSTANT = re.compile(r"constexpr\s+(int|Uint32|double)\s+([A-Z][A-Z0-9_]*)\s*=\s*([^;]+);\s*(//.*)?")
_EDITION_IF = re.compile(r"#if\s+EDITION\s*==\s*([0-9]+)\s*")


def _value(node, known, where):
    """The value of an expression's syntax tree, with C++'s arithmetic: int / int truncates toward 0."""
    if isinstance(node, ast.Constant) and type(node.value) in (int, float):
        return node.value
    if isinstance(node, ast.Name):
        if node.id not in known:
            raise AssertionError(f"{where}: {node.id} is not defined above")
        return known[node.id]
    if isinstance(node, ast.UnaryOp) and isinstance(node.op, ast.USub):
        return -_value(node.operand, known, where)
    if isinstance(node, ast.BinOp) and type(node.op) in (ast.Add, ast.Sub, ast.Mult, ast.Div):
        a, b = _value(node.left, known, where), _value(node.right, known, where)
        if isinstance(node.op, ast.Add):
            return a + b
        if isinstance(node.op, ast.Sub):
            return a - b
        if isinstance(node.op, ast.Mult):
            return a * b
        if isinstance(a, int) and isinstance(b, int):
            quotient = abs(a) // abs(b)
            return quotient if (a < 0) == (b < 0) else -quotient
        return a / b
    raise AssertionError(f"{where}: cannot evaluate {ast.dump(node)}")


def _constant(kind, expression, known, where):
    try:
        tree = ast.parse(expression.strip(), mode="eval").body
    except SyntaxError:
        raise AssertionError(f"{where}: cannot read the expression {expression.strip()!r}") from None
    value = _value(tree, known, where)
    if kind == "double":
        return float(value)
    if not isinstance(value, int) or (kind == "Uint32" and value < 0):
        raise AssertionError(f"{where}: {value!r} is no {kind}")
    return value


def read_numbers(text, name="src/constants.h"):
    """The constants of a header's text for each edition: {edition: {NAME: value}}."""
    numbers = {edition: {} for edition in EDITIONS}
    editions = EDITIONS  # the editions the lines being read belong to; () under another condition
    stack = []
    for n, line in enumerate(text.splitlines(), 1):
        where = f"{name}:{n}"
        line = line.strip()
        edition_if = _EDITION_IF.fullmatch(line)
        if edition_if:
            edition = int(edition_if.group(1))
            if stack or edition not in EDITIONS:
                raise AssertionError(f"{where}: cannot read {line!r} here")
            stack.append(edition)
            editions = (edition,)
        elif line.startswith("#if"):
            stack.append(None)
            editions = ()
        elif line.startswith("#elif"):
            raise AssertionError(f"{where}: cannot read {line!r}")
        elif line.startswith("#else"):
            if not stack:
                raise AssertionError(f"{where}: #else without #if")
            editions = tuple(e for e in EDITIONS if e != stack[-1]) if stack[-1] is not None else ()
        elif line.startswith("#endif"):
            if not stack:
                raise AssertionError(f"{where}: #endif without #if")
            stack.pop()
            editions = EDITIONS
        elif line.startswith("constexpr"):
            constant = _CONSTANT.fullmatch(line)
            if constant is None:
                raise AssertionError(f"{where}: cannot read {line!r}")
            if not editions:
                raise AssertionError(f"{where}: a constant under a condition other than the edition's")
            kind, key, expression, _ = constant.groups()
            for edition in editions:
                numbers[edition][key] = _constant(kind, expression, numbers[edition], where)
    if stack:
        raise AssertionError(f"{name}: an #if without its #endif")
    return numbers


def _read_constants_h():
    with open(CONSTANTS_H) as f:
        return read_numbers(f.read())


NUMBERS = _read_constants_h()


def number(name, edition=None, numbers=NUMBERS):
    """The value of the constant name for that edition; without an edition, one that both editions
    share (fails if it differs between them). Fails if the header defines no such name."""
    editions = EDITIONS if edition is None else (edition,)
    for e in editions:
        if name not in numbers[e]:
            raise AssertionError(f"src/constants.h defines no {name} for edition {e}")
    values = {numbers[e][name] for e in editions}
    if len(values) != 1:
        raise AssertionError(f"{name} differs between the editions in src/constants.h: ask for one edition")
    return values.pop()
