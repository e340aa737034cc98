#!/usr/bin/env bash
# Brings locales/fr.ts and locales/en.ts up to date with the texts marked in
# src/: each text in its own context, texts no longer used dropped. The
# French catalogue is the source language: its translations are the texts
# themselves. New English entries stay unfinished (shown in French) until
# someone translates them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
lupdate -recursive src -ts locales/fr.ts locales/en.ts -locations none -no-obsolete -silent
/usr/bin/python3 - locales/fr.ts <<'PY'
import sys, xml.etree.ElementTree as ET
path = sys.argv[1]
tree = ET.parse(path)
for message in tree.getroot().iter('message'):
    source = message.find('source')
    translation = message.find('translation')
    if translation is None or source is None:
        continue
    if translation.get('type') == 'unfinished' or not (translation.text or ''):
        translation.attrib.pop('type', None)
        translation.text = source.text
with open(path, 'wb') as out:
    out.write(b'<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n')
    tree.write(out, encoding='utf-8', xml_declaration=False)
    out.write(b'\n')
PY
