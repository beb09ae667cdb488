#!/usr/bin/env python3
"""Runs every function of every Qt test alone, each in a process of its own (`tests_pos tst_x someFunction`),
so that a function that passes only after the ones before it fails here.

Usage: run_each_test_alone.py [--build build] [-j 3] [-R regex] [--timeout 300] [--reversed]
The tests are the ones ctest knows in the build folder (their command and environment); -R keeps those
whose name matches. With --reversed, each test runs once with all its functions in the opposite order
instead, in one process: a function that leaves something behind for a later one fails there. Prints each failure with the end of its output, then a summary; exits 1 on any failure.
Build first (`scripts/test` or `cmake --build --preset dev`); on a busy machine keep -j low, as for ctest.
"""
import argparse
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import time


def ctest_tests(build, pattern):
    shown = subprocess.run(['ctest', '--show-only=json-v1'], cwd=build, capture_output=True, text=True, check=True)
    tests = []
    for test in json.loads(shown.stdout)['tests']:
        if pattern and not re.search(pattern, test['name']):
            continue
        env = {}
        for prop in test.get('properties', []):
            if prop['name'] == 'ENVIRONMENT':
                for item in prop['value']:
                    key, _, value = item.partition('=')
                    env[key] = value
        tests.append((test['name'], test['command'], env))
    return tests


def functions_of(command, env):
    listed = subprocess.run(command + ['-functions'], capture_output=True, text=True, env=env, timeout=120)
    if listed.returncode != 0:
        return None
    names = []
    for line in listed.stdout.splitlines():
        m = re.match(r'^(\w+)\(\)$', line.strip())
        if m:
            names.append(m.group(1))
    return names


def run_one(name, command, env, functions, timeout):
    """Runs the named functions of one test, in that order, in one process."""
    started = time.monotonic()
    try:
        done = subprocess.run(command + functions, capture_output=True, text=True, env=env, timeout=timeout)
        ok, output = done.returncode == 0, done.stdout + done.stderr
    except subprocess.TimeoutExpired as expired:
        ok, output = False, f'timed out after {timeout} s\n' + (expired.stdout or b'').decode(errors='replace')
    return name, ' '.join(functions), ok, output, time.monotonic() - started


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--build', default='build')
    parser.add_argument('-j', type=int, default=3)
    parser.add_argument('-R', dest='pattern')
    parser.add_argument('--timeout', type=int, default=300)
    parser.add_argument('--reversed', action='store_true')
    args = parser.parse_args()
    build = os.path.abspath(args.build)

    jobs = []
    failures = []
    for name, command, extra in ctest_tests(build, args.pattern):
        env = dict(os.environ, **extra)
        if not command or os.path.dirname(os.path.abspath(command[0])) != os.path.join(build, 'tests', 'bin'):
            continue  # a script or a build check, not a test program
        functions = functions_of(command, env)
        if functions is None:
            continue  # a program of its own without Qt's options (a Google test)
        if command[-1] in functions:
            jobs.append((name, command, env, []))  # the test names its one function already
            continue
        if args.reversed:
            jobs += [(name, command, env, list(reversed(functions)))] if functions else []
        else:
            jobs += [(name, command, env, [function]) for function in functions]

    what = 'tests, functions in reverse order' if args.reversed else 'test functions, each alone'
    print(f'{len(jobs)} {what}, {args.j} at a time', flush=True)
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.j) as pool:
        running = [pool.submit(run_one, *job, args.timeout) for job in jobs]
        for future in concurrent.futures.as_completed(running):
            name, function, ok, output, seconds = future.result()
            if not ok:
                failures.append((name, function))
                tail = '\n'.join(output.splitlines()[-25:])
                print(f'FAIL {name} {function} ({seconds:.1f} s)\n{tail}\n', flush=True)
    print(f'{len(jobs) - len(failures)} of {len(jobs)} passed')
    for name, function in sorted(failures):
        print(f'  failed: {name} {function}')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
