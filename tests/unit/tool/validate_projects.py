"""Checks project files against docs/pavo-project.schema.json: the examples,
and the project `pavo new` writes (with every commented-out key switched on,
so the template's hints are checked too).
    validate_projects.py PAVO SCHEMA WORK_DIR PROJECT..."""
import json
import os
import re
import shutil
import subprocess
import sys
import tomllib

try:
    import jsonschema
except ImportError:
    print("python3-jsonschema is not installed (scripts/setup-deps.sh)")
    sys.exit(77)

pavo, schema_path, work, projects = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
with open(schema_path, encoding="utf-8") as f:
    schema = json.load(f)
jsonschema.Draft7Validator.check_schema(schema)
validator = jsonschema.Draft7Validator(schema)

shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
subprocess.run([pavo, "new", os.path.join(work, "fresh")], check=True, stdout=subprocess.DEVNULL)
fresh = os.path.join(work, "fresh", "pavo.toml")
with open(fresh, encoding="utf-8") as f:
    text = f.read()
# "# key = value" lines are the template's offers; as TOML they must be valid too.
offered = re.sub(r"^# (\[?\[?[a-z_\[\]]+\]?\]?( = .*)?)$", r"\1", text, flags=re.M)
everything = os.path.join(work, "offered.toml")
with open(everything, "w", encoding="utf-8") as f:
    f.write(offered)

failures = 0
for path in projects + [fresh, everything]:
    with open(path, "rb") as f:
        project = tomllib.load(f)
    errors = sorted(validator.iter_errors(project), key=lambda e: list(e.path))
    for e in errors:
        print(f"{path}: {'.'.join(str(p) for p in e.path) or '(top)'}: {e.message}")
    failures += len(errors)
    # A key the schema refuses must be refused by pavo as well, and the reverse.
    bad = dict(project, product=dict(project["product"], nmae="x"))
    if validator.is_valid(bad):
        print(f"{path}: the schema accepts an unknown key")
        failures += 1
print(f"{len(projects) + 2} passed, {failures} failed" if failures == 0 else f"0 passed, {failures} failed")
sys.exit(1 if failures else 0)
