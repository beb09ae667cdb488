#!/usr/bin/env python3
"""Finds a widget's members used after a co_await with no QPointer check in between.

A coroutine of a widget may resume after the widget was deleted (the screen was closed while a request
ran). From then on `this` dangles: reading a member, calling a member function or passing `this` on is
undefined. The house rule is a QPointer taken before the co_await and checked after it:

    QPointer<Screen> self(this);
    const Reply reply = co_await fetch();
    if (!self)
        co_return;
    _rows = reply.rows;

Usage: check_coawait_guards.py [paths...]   (folders are searched for .h and .cpp files)
Prints one line per finding and exits 1 when there is any.

What it reads: the classes declared in the files given (a class is a widget when it derives, directly or
through classes of these files, from a Qt widget class), and every member coroutine of a widget
(QCoro::Task<...> Class::name(...) { ... }, or defined in its class). It follows if/else, loops (a loop
whose body awaits is read twice, for the next turn), try/catch and switch. A guard is one of these, with
`p` a QPointer declared in the function:
    if (!p ...) <leaves>;        everything after it, up to the next co_await
    if (!p || ...)  / p ? a : b  / p && ...   the parts that run only while p is set
    if (p) { ... }  / if (p && ...) { ... }   the block
What it does not read: the bodies of lambdas written inside the coroutine (they run later, by whatever
calls them), and members reached through another pointer (`screen->_x`): those are read by hand.
"""
import os
import re
import sys

WIDGET_BASES = {
    'QWidget', 'QFrame', 'QDialog', 'QLabel', 'QPushButton', 'QAbstractButton', 'QToolButton', 'QLineEdit',
    'QPlainTextEdit', 'QTextEdit', 'QScrollArea', 'QAbstractScrollArea', 'QStackedWidget', 'QMainWindow',
    'QComboBox', 'QCheckBox', 'QRadioButton', 'QListWidget', 'QTableWidget', 'QTreeWidget', 'QListView',
    'QTableView', 'QTreeView', 'QSpinBox', 'QDoubleSpinBox', 'QSlider', 'QProgressBar', 'QTabWidget',
    'QGroupBox', 'QSplitter', 'QMenu', 'QOpenGLWidget', 'QGraphicsView',
}

# QWidget and QObject functions a widget calls on itself without `this->`.
WIDGET_METHODS = {
    'update', 'repaint', 'close', 'show', 'hide', 'setVisible', 'setEnabled', 'isVisible', 'isEnabled',
    'findChild', 'findChildren', 'window', 'parentWidget', 'parent', 'layout', 'setLayout', 'deleteLater',
    'width', 'height', 'size', 'rect', 'resize', 'setFocus', 'setStyleSheet', 'style', 'property',
    'setProperty', 'adjustSize', 'updateGeometry', 'raise', 'lower', 'setFixedHeight', 'setFixedWidth',
    'setFixedSize', 'setMinimumHeight', 'setMaximumHeight', 'setCursor', 'unsetCursor', 'setToolTip',
    'mapToGlobal', 'mapFromGlobal', 'mapTo', 'mapFrom', 'geometry', 'setGeometry', 'move', 'hasFocus',
    'sender', 'blockSignals', 'objectName', 'setObjectName', 'palette', 'font', 'fontMetrics',
}

KEYWORDS = {
    'if', 'else', 'for', 'while', 'do', 'switch', 'case', 'default', 'return', 'co_return', 'co_await',
    'co_yield', 'try', 'catch', 'throw', 'break', 'continue', 'sizeof', 'new', 'delete', 'static_cast',
    'const_cast', 'reinterpret_cast', 'dynamic_cast', 'operator', 'decltype', 'alignof', 'noexcept',
    'static_assert', 'Q_OBJECT', 'Q_EMIT', 'emit', 'signals', 'slots', 'public', 'private', 'protected',
}

TOKEN = re.compile(r'''
    (?P<ws>\s+)
  | (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<string>(?:u8|u|U|L)?R"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)"|(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*"|'(?:\\.|[^'\\\n])*')
  | (?P<word>[A-Za-z_]\w*)
  | (?P<number>\d[\w.']*)
  | (?P<op>::|->|\+\+|--|&&|\|\||<<=|>>=|[-+*/%&|^!=<>]=|<<|\.\.\.|[{}()\[\];,.?:<>=+\-*/%&|^!~#])
  | (?P<other>.)
''', re.S | re.X)


class Tok:
    __slots__ = ('text', 'line', 'kind')

    def __init__(self, text, line, kind):
        self.text, self.line, self.kind = text, line, kind

    def __repr__(self):
        return f'{self.text}@{self.line}'


def tokenize(source):
    tokens = []
    line = 1
    # Preprocessor lines are dropped: they are no statements.
    for m in TOKEN.finditer(source):
        kind = m.lastgroup
        text = m.group(0)
        if kind in ('word', 'number', 'op', 'other', 'string'):
            tokens.append(Tok(text if kind != 'string' else '""', line, kind))
        line += text.count('\n')
    out = []
    i = 0
    while i < len(tokens):
        if tokens[i].text == '#':
            hash_line = tokens[i].line
            while i < len(tokens) and tokens[i].line == hash_line:
                i += 1
            continue
        out.append(tokens[i])
        i += 1
    return out


def match_close(tokens, i):
    """Index of the bracket closing the one at i."""
    pairs = {'(': ')', '[': ']', '{': '}'}
    opening = tokens[i].text
    closing = pairs[opening]
    depth = 0
    for j in range(i, len(tokens)):
        if tokens[j].text == opening:
            depth += 1
        elif tokens[j].text == closing:
            depth -= 1
            if depth == 0:
                return j
    return len(tokens) - 1


class ClassInfo:
    def __init__(self, name, bases):
        self.name = name
        self.bases = bases
        self.members = set()
        self.statics = set()
        self.coroutines = []  # (tokens of the body, function name, file)


def last_name(qualified):
    qualified = re.sub(r'<.*>', '', qualified)
    return qualified.split('::')[-1].strip()


def read_class_body(info, tokens, start, end, path):
    """Collects the members a class declares between its braces, and the coroutines it defines there."""
    i = start + 1
    statement_start = i
    while i < end:
        t = tokens[i].text
        if t == '{':
            close = match_close(tokens, i)
            head = tokens[statement_start:i]
            if is_coroutine_head(head):
                name = function_name(head)
                if name:
                    info.coroutines.append((tokens[i:close + 1], name, path))
            note_declaration(info, head)
            i = close + 1
            if i < end and tokens[i].text == ';':
                i += 1
            statement_start = i
            continue
        if t == ';':
            note_declaration(info, tokens[statement_start:i])
            statement_start = i + 1
        elif t == ':' and i > 0 and tokens[i - 1].text in ('public', 'private', 'protected', 'slots', 'signals'):
            statement_start = i + 1
        i += 1


def note_declaration(info, head):
    words = [t.text for t in head]
    if not words or words[0] in ('using', 'friend', 'typedef', 'enum', 'class', 'struct'):
        return
    is_static = 'static' in words
    # The declared name: before '(' for a function, else the last word before '=', '{' or '['.
    name = None
    depth = 0
    for k, t in enumerate(head):
        if t.text == '<':
            depth += 1
        elif t.text == '>':
            depth -= 1
        elif t.text == '(' and depth <= 0:
            if k > 0 and head[k - 1].kind == 'word':
                name = head[k - 1].text
            break
        elif t.text in ('=', '[') and depth <= 0:
            break
        elif t.kind == 'word' and depth <= 0:
            name = t.text
    if name and name not in KEYWORDS and name != info.name and name != '~' + info.name:
        (info.statics if is_static else info.members).add(name)


def is_coroutine_head(head):
    text = ' '.join(t.text for t in head)
    return 'QCoro :: Task' in text and '(' in text


def function_name(head):
    for k, t in enumerate(head):
        if t.text == '(' and k > 0 and head[k - 1].kind == 'word':
            return head[k - 1].text
    return None


def collect(paths):
    classes = {}
    definitions = []  # (class name, function name, body tokens, path)
    for path in paths:
        with open(path, encoding='utf-8') as f:
            tokens = tokenize(f.read())
        i = 0
        while i < len(tokens):
            t = tokens[i]
            if (t.text in ('class', 'struct') and i + 1 < len(tokens) and tokens[i + 1].kind == 'word'
                    and not (i > 0 and tokens[i - 1].text == 'enum')):
                # class Name [final] [: bases] {
                j = i + 2
                name = tokens[i + 1].text
                while j < len(tokens) and tokens[j].text not in ('{', ';', ':', '(', ')', '>', ','):
                    name = tokens[j].text if tokens[j].kind == 'word' and tokens[j].text != 'final' else name
                    j += 1
                bases = []
                if j < len(tokens) and tokens[j].text == ':':
                    k = j + 1
                    current = []
                    depth = 0
                    while k < len(tokens) and not (tokens[k].text == '{' and depth == 0) and tokens[k].text != ';':
                        if tokens[k].text == '<':
                            depth += 1
                        elif tokens[k].text == '>':
                            depth -= 1
                        if tokens[k].text == ',' and depth == 0:
                            bases.append(current)
                            current = []
                        elif tokens[k].text not in ('public', 'private', 'protected', 'virtual'):
                            current.append(tokens[k].text)
                        k += 1
                    bases.append(current)
                    j = k
                if j < len(tokens) and tokens[j].text == '{':
                    close = match_close(tokens, j)
                    info = classes.setdefault(name, ClassInfo(name, []))
                    info.bases += [last_name(''.join(b)) for b in bases if b]
                    read_class_body(info, tokens, j, close, path)
                    i = j + 1  # nested classes are read too
                    continue
            if t.text == 'QCoro' and i + 2 < len(tokens) and tokens[i + 2].text == 'Task':
                # QCoro::Task<...> Qualified::Class::name(...) [const] {
                j = i + 3
                if j < len(tokens) and tokens[j].text == '<':
                    depth = 0
                    while j < len(tokens):
                        if tokens[j].text == '<':
                            depth += 1
                        elif tokens[j].text == '>':
                            depth -= 1
                            if depth == 0:
                                break
                        elif tokens[j].text == '>>':
                            depth -= 2
                            if depth <= 0:
                                break
                        j += 1
                j += 1
                qualified = []
                while j < len(tokens) and (tokens[j].kind == 'word' or tokens[j].text in ('::', '~')):
                    qualified.append(tokens[j].text)
                    j += 1
                if j < len(tokens) and tokens[j].text == '(' and len(qualified) >= 3:
                    close_args = match_close(tokens, j)
                    k = close_args + 1
                    while k < len(tokens) and tokens[k].text not in ('{', ';'):
                        k += 1
                    if k < len(tokens) and tokens[k].text == '{':
                        close = match_close(tokens, k)
                        names = [q for q in qualified if q != '::']
                        definitions.append((names[-2], names[-1], tokens[k:close + 1], path))
                        i = close + 1
                        continue
            i += 1
    for class_name, function, body, path in definitions:
        if class_name in classes:
            classes[class_name].coroutines.append((body, function, path))
    return classes


def widget_classes(classes):
    widgets = set()
    changed = True
    while changed:
        changed = False
        for info in classes.values():
            if info.name not in widgets and any(b in WIDGET_BASES or b in widgets for b in info.bases):
                widgets.add(info.name)
                changed = True
    return widgets


def all_members(classes, name, seen=None):
    seen = seen or set()
    if name in seen or name not in classes:
        return set(), set()
    seen.add(name)
    info = classes[name]
    members, statics = set(info.members), set(info.statics)
    for base in info.bases:
        m, s = all_members(classes, base, seen)
        members |= m
        statics |= s
    return members, statics


class Checker:
    """Walks one coroutine's statements; `exposed` is true where `this` may be gone."""

    def __init__(self, tokens, members, statics):
        self.t = tokens
        self.members = (members | WIDGET_METHODS) - statics
        self.guards = set()
        self.gone_checks = set()  # local lambdas that say whether the widget is gone: [p] { return !p || ...; }
        self.findings = {}

    # ---- uses ----
    def use(self, k, exposed):
        if not exposed:
            return
        tok = self.t[k]
        prev = self.t[k - 1].text if k > 0 else ''
        if tok.text == 'this':
            self.findings.setdefault(tok.line, 'this')
            return
        if tok.kind != 'word' or prev in ('.', '->', '::') or tok.text not in self.members:
            return
        nxt = self.t[k + 1].text if k + 1 < len(self.t) else ''
        if tok.text in WIDGET_METHODS and nxt != '(':
            return
        if not tok.text.startswith('_') and nxt != '(':
            return  # a local of a member function's name
        # A local of the same name shadows the member: `Type name =`, `auto name`.
        if prev and self.t[k - 1].kind == 'word' and prev not in KEYWORDS and nxt in ('=', ';', '{', '(', ','):
            if prev not in ('return', 'co_return', 'co_await'):
                return
        self.findings.setdefault(tok.line, tok.text)

    def is_guard(self, k):
        return self.t[k].kind == 'word' and self.t[k].text in self.guards

    # ---- expressions: [a, b) ----
    def expression(self, a, b, exposed):
        """Checks the uses in tokens a..b; returns whether the expression awaits."""
        awaits = False
        k = a
        guarded_until = -1  # uses before this index run only while a guard is set
        while k < b:
            text = self.t[k].text
            if text == '[' and self.is_lambda(k):
                k = self.skip_lambda(k)
                continue
            if text == 'co_await':
                awaits = True
                # The awaited operand is evaluated before the suspension; what follows the whole
                # expression runs after it.
                k += 1
                continue
            if self.is_guard(k):
                end = self.guarded_span(k, b)
                if end is not None:
                    guarded_until = max(guarded_until, end)
            if k >= guarded_until:
                self.use(k, exposed)
            k += 1
        return awaits

    def guarded_span(self, k, b):
        """Where a guard at k guards what follows it in the same expression: `p ? x :`, `p && x`,
        `!p || x`; returns the end of the guarded part."""
        negated = k > 0 and self.t[k - 1].text == '!'
        nxt = self.t[k + 1].text if k + 1 < b else ''
        # A QPointer may be compared or dereferenced: `p.isNull()`, `p ==`, `p.data()`.
        if nxt == '?':
            j, depth = k + 2, 0
            while j < b:
                if self.t[j].text in '([{':
                    depth += 1
                elif self.t[j].text in ')]}':
                    depth -= 1
                elif self.t[j].text == ':' and depth == 0:
                    return j
                j += 1
            return b
        if (nxt == '&&' and not negated) or (nxt == '||' and negated):
            j, depth = k + 2, 0
            while j < b:
                x = self.t[j].text
                if x in '([{':
                    depth += 1
                elif x in ')]}':
                    if depth == 0:
                        return j
                    depth -= 1
                elif depth == 0 and (x in (';', ',', '?', ':') or (x == '||' and nxt == '&&')):
                    return j
                j += 1
            return b
        return None

    def is_lambda(self, k):
        prev = self.t[k - 1] if k > 0 else None
        if prev and (prev.kind == 'word' and prev.text not in ('return', 'co_return', 'co_await')
                     or prev.text in (')', ']')):
            return False  # a subscript
        close = match_close(self.t, k)
        return close + 1 < len(self.t) and self.t[close + 1].text in ('(', '{', 'mutable', '->')

    def skip_lambda(self, k):
        j = match_close(self.t, k) + 1
        while j < len(self.t) and self.t[j].text != '{':
            if self.t[j].text == '(':
                j = match_close(self.t, j)
            j += 1
        return match_close(self.t, j) + 1

    # ---- statements ----
    def block(self, a, b, exposed):
        """Statements in a..b; returns (exposed at the end, whether the end is reached)."""
        k = a
        reached = True
        while k < b:
            k, exposed, falls = self.statement(k, b, exposed)
            reached = reached and falls
            if not falls:
                # Code after a co_return in the same block is not reached this way.
                return exposed, False
        return exposed, reached

    def end_of_expression_statement(self, k, b):
        j = k
        while j < b and self.t[j].text != ';':
            if self.t[j].text in '([':
                j = match_close(self.t, j)
            elif self.t[j].text == '{':
                j = match_close(self.t, j)
            j += 1
        return j

    def statement(self, k, b, exposed):
        """Checks the statement at k; returns (next index, exposed after it, whether it falls through)."""
        text = self.t[k].text
        if text == ';':
            return k + 1, exposed, True
        if text == '{':
            close = match_close(self.t, k)
            exposed, falls = self.block(k + 1, close, exposed)
            return close + 1, exposed, falls
        if text == 'if':
            j = k + 1
            if self.t[j].text == 'constexpr':
                j += 1
            close = match_close(self.t, j)
            cond = (j + 1, close)
            awaits = self.expression(cond[0], cond[1], exposed)
            after_cond = exposed or awaits
            kind = self.condition_kind(cond[0], cond[1])
            then_start = close + 1
            then_in = False if kind == 'set' else after_cond
            nxt, then_exposed, then_falls = self.statement(then_start, b, then_in)
            else_exposed, else_falls = after_cond, True
            if kind == 'unset':
                else_exposed = False
            if nxt < b and self.t[nxt].text == 'else':
                nxt, else_exposed, else_falls = self.statement(nxt + 1, b, False if kind == 'unset' else after_cond)
            ends = [e for e, f in ((then_exposed, then_falls), (else_exposed, else_falls)) if f]
            if not ends:
                return nxt, False, False
            return nxt, any(ends), True
        if text in ('for', 'while'):
            j = k + 1
            close = match_close(self.t, j)
            awaits = self.expression(j + 1, close, exposed)
            body = close + 1
            nxt, end_exposed, _ = self.statement(body, b, exposed or awaits)
            if end_exposed and not (exposed or awaits):
                self.statement(body, b, True)  # the next turn
                if not self.is_range_for(j + 1, close):  # a range is read once, before the first turn
                    self.expression(j + 1, close, True)
            return nxt, exposed or awaits or end_exposed, True
        if text == 'do':
            nxt, end_exposed, _ = self.statement(k + 1, b, exposed)
            if end_exposed and not exposed:
                self.statement(k + 1, b, True)
            # while (cond);
            close = match_close(self.t, nxt + 1)
            self.expression(nxt + 2, close, end_exposed)
            return close + 2, exposed or end_exposed, True
        if text == 'switch':
            close = match_close(self.t, k + 1)
            awaits = self.expression(k + 2, close, exposed)
            body = close + 1
            end = match_close(self.t, body)
            # Each case label starts with the state at the switch.
            self.block_of_cases(body + 1, end, exposed or awaits)
            return end + 1, True if self.awaits_in(body, end) else exposed or awaits, True
        if text == 'try':
            close = match_close(self.t, k + 1)
            try_exposed, try_falls = self.block(k + 2, close, exposed)
            catch_in = exposed or self.awaits_in(k + 1, close)
            nxt = close + 1
            ends = [try_exposed] if try_falls else []
            while nxt < b and self.t[nxt].text == 'catch':
                par = match_close(self.t, nxt + 1)
                body_close = match_close(self.t, par + 1)
                e, f = self.block(par + 2, body_close, catch_in)
                if f:
                    ends.append(e)
                nxt = body_close + 1
            if not ends:
                return nxt, False, False
            return nxt, any(ends), True
        if text in ('co_return', 'return', 'throw', 'break', 'continue'):
            end = self.end_of_expression_statement(k, b)
            self.expression(k + 1, end, exposed)
            return end + 1, exposed, False
        if text in ('case', 'default'):
            j = k
            while j < b and self.t[j].text != ':':
                j += 1
            return j + 1, exposed, True
        # A declaration or an expression.
        end = self.end_of_expression_statement(k, b)
        self.note_guard_declaration(k, end)
        awaits = self.expression(k, end, exposed)
        if awaits:
            self.assignment_after_await(k, end)
        return end + 1, exposed or awaits, True

    def is_range_for(self, a, b):
        depth = 0
        for t in self.t[a:b]:
            if t.text in '([{':
                depth += 1
            elif t.text in ')]}':
                depth -= 1
            elif depth == 0 and t.text == ';':
                return False
        return True

    def block_of_cases(self, a, b, exposed):
        k = a
        state = exposed
        while k < b:
            if self.t[k].text in ('case', 'default'):
                state = exposed or state
            k, state, _ = self.statement(k, b, state)

    def awaits_in(self, a, b):
        return any(t.text == 'co_await' for t in self.t[a:b])

    def condition_kind(self, a, b):
        """'set' when the condition holds only while a guard is set (`p`, `p && ...`), 'unset' when it
        holds whenever the guard is unset (`!p`, `!p || ...`)."""
        toks = self.t[a:b]
        if not toks:
            return None
        depth = 0
        parts, current = [], []
        ops = set()
        for t in toks:
            if t.text in '([{':
                depth += 1
            elif t.text in ')]}':
                depth -= 1
            if depth == 0 and t.text in ('&&', '||'):
                ops.add(t.text)
                parts.append(current)
                current = []
            else:
                current.append(t)
        parts.append(current)
        if len(ops) > 1:
            return None
        op = ops.pop() if ops else None
        for part in parts:
            words = [t.text for t in part]
            if len(words) == 1 and words[0] in self.guards and op in (None, '&&'):
                return 'set'
            if len(words) == 2 and words[0] == '!' and words[1] in self.guards and op in (None, '||'):
                return 'unset'
            if len(words) == 5 and words[0] in self.guards and words[1:] == ['.', 'isNull', '(', ')'] and op in (None, '||'):
                return 'unset'
            if len(words) == 3 and words[0] in self.gone_checks and words[1:] == ['(', ')'] and op in (None, '||'):
                return 'unset'
            if len(words) == 4 and words[0] == '!' and words[1] in self.gone_checks and words[2:] == ['(', ')'] \
                    and op in (None, '&&'):
                return 'set'
        return None

    def note_guard_declaration(self, a, b):
        words = [t.text for t in self.t[a:b]]
        if len(words) > 4 and words[0] in ('auto', 'const') and '=' in words and '[' in words:
            eq = words.index('=')
            if words[eq + 1] == '[' and 'return' in words:
                r = words.index('return')
                if r + 2 < len(words) and words[r + 1] == '!' and words[r + 2] in self.guards \
                        and (r + 3 >= len(words) or words[r + 3] in ('||', ';', '}')):
                    self.gone_checks.add(words[eq - 1])
        if 'QPointer' in words:
            # QPointer<T> name(this) / QPointer<T> name = this / QPointer name{this}
            k = words.index('QPointer')
            depth = 0
            for j in range(k + 1, len(words)):
                if words[j] == '<':
                    depth += 1
                elif words[j] == '>':
                    depth -= 1
                elif depth == 0 and self.t[a + j].kind == 'word':
                    self.guards.add(words[j])
                    break

    def assignment_after_await(self, a, b):
        """`_member = co_await f();` writes the member after the suspension."""
        for k in range(a, b):
            if self.t[k].text == 'co_await':
                break
            if self.t[k].text in ('=', '+=', '-=', '<<') and k + 1 < b and self.t[k + 1].text == 'co_await':
                for j in range(a, k):
                    self.use(j, True)
                break

    def run(self):
        close = len(self.t) - 1
        self.block(1, close, False)
        return self.findings


def files_under(paths):
    for path in paths:
        if os.path.isdir(path):
            for root, _, names in os.walk(path):
                for name in sorted(names):
                    if name.endswith(('.h', '.cpp')):
                        yield os.path.join(root, name)
        else:
            yield path


def check(paths):
    files = sorted(set(files_under(paths)))
    classes = collect(files)
    widgets = widget_classes(classes)
    findings = []
    for name in sorted(widgets):
        members, statics = all_members(classes, name)
        for body, function, path in classes[name].coroutines:
            found = Checker(body, members, statics).run()
            for line, what in sorted(found.items()):
                findings.append(f'{path}:{line}: {name}::{function} uses {what} after a co_await with no '
                                f'QPointer check')
    return findings


def main(argv):
    paths = argv[1:] or ['app']
    findings = check(paths)
    for finding in findings:
        print(finding)
    return 1 if findings else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
