#!/usr/bin/env python3
"""Fails when a co_await expression builds a brace-initialised temporary.

GCC 12 destroys such a temporary twice when the awaited task has already
finished, which corrupts the heap. Name the value first, then await it.
"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else '.')
bad = []
for path in root.rglob('*'):
    if path.suffix not in ('.cpp', '.h') or 'build' in path.parts or '.cache' in path.parts:
        continue
    text = path.read_text(errors='ignore')
    # strip comments
    text = re.sub(r'//[^\n]*', '', text)
    text = re.sub(r'/\*.*?\*/', lambda m: '\n' * m.group(0).count('\n'), text, flags=re.S)
    for m in re.finditer(r'\bco_await\s', text):
        end = text.find(';', m.end())
        expr = text[m.end():end]
        # the awaited call's own arguments, up to the block that may follow
        head = expr.split(') {')[0]
        if re.search(r'[\w>]\s*\{|\(\s*\{|,\s*\{', head):
            line = text[:m.start()].count('\n') + 1
            bad.append(f'{path}:{line}: brace-initialised temporary inside co_await')
for b in bad:
    print(b)
print(f'{0 if bad else 1} passed, {1 if bad else 0} failed')
sys.exit(1 if bad else 0)
