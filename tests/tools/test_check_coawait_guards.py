"""The co_await guard check: it finds exactly the marked reads of its sample, and none in app/."""
import os
import re
import sys

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(os.path.dirname(here))
sys.path.insert(0, os.path.join(root, 'tools'))
import check_coawait_guards  # noqa: E402


def marked_lines(folder):
    marked = set()
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), encoding='utf-8') as f:
            for number, line in enumerate(f, 1):
                if line.rstrip().endswith('// unguarded'):
                    marked.add((name, number))
    return marked


def found_lines(findings):
    found = set()
    for finding in findings:
        path, line = re.match(r'(.*?):(\d+):', finding).groups()
        found.add((os.path.basename(path), int(line)))
    return found


def main():
    failures = 0
    sample = os.path.join(here, 'fixtures', 'coawait_guards')
    expected = marked_lines(sample)
    found = found_lines(check_coawait_guards.check([sample]))
    for missed in sorted(expected - found):
        print('FAIL: not reported: %s:%d' % missed)
        failures += 1
    for extra in sorted(found - expected):
        print('FAIL: reported but guarded: %s:%d' % extra)
        failures += 1

    for finding in check_coawait_guards.check([os.path.join(root, 'app')]):
        print('FAIL:', finding)
        failures += 1
    print('PASS' if not failures else '%d failure(s)' % failures)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
