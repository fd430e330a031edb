#!/usr/bin/env python3
"""The metadata pavo build --metadata writes, against the rules winget's
manifest schema 1.6.0 gives each field (required fields, patterns,
enumerations, lengths), and its other files against the same facts.
    winget_rules.py METADATA_DIR SETUP
Exit 77 without Debian's python3-yaml."""
import hashlib
import json
import os
import re
import sys

try:
    import yaml
except ImportError:
    print("python3-yaml is needed")
    sys.exit(77)

ID = r'^[^\.\s\\/:\*\?"<>\|\x01-\x1f]{1,32}(\.[^\.\s\\/:\*\?"<>\|\x01-\x1f]{1,32}){1,7}$'
VERSION = r'^[^\\/:\*\?"<>\|\x01-\x1f]+$'
LOCALE = r'^([a-zA-Z]{2,3}|[iI]-[a-zA-Z]+|[xX]-[a-zA-Z]{1,8})(-[a-zA-Z]{1,8})*$'
URL = r'^([Hh][Tt][Tt][Pp][Ss]?)://.+$'
SHA256 = r'^[A-Fa-f0-9]{64}$'
PART = r'(0|[1-9][0-9]{0,3}|[1-5][0-9]{4}|6[0-4][0-9]{3}|65[0-4][0-9]{2}|655[0-2][0-9]|6553[0-5])'
MANIFEST_VERSION = '^' + PART + r'(\.' + PART + '){2}$'
RESPONSES = ['packageInUse', 'packageInUseByApplication', 'installInProgress', 'fileInUse', 'missingDependency',
             'diskFull', 'insufficientMemory', 'invalidParameter', 'noNetwork', 'contactSupport',
             'rebootRequiredToFinish', 'rebootRequiredForInstall', 'rebootInitiated', 'cancelledByUser',
             'alreadyInstalled', 'downgrade', 'blockedByPolicy', 'systemNotSupported', 'custom']
INSTALLER_TYPES = ['msix', 'msi', 'appx', 'exe', 'zip', 'inno', 'nullsoft', 'wix', 'burn', 'pwa', 'portable']

# (field, rule): pattern=, enum=, length=(min, max), const=
ID_RULES = [('PackageIdentifier', {'pattern': ID, 'length': (1, 128)}),
            ('PackageVersion', {'pattern': VERSION, 'length': (1, 128)}),
            ('ManifestVersion', {'pattern': MANIFEST_VERSION})]
INSTALLER = {
    'required': ['PackageIdentifier', 'PackageVersion', 'Installers', 'ManifestType', 'ManifestVersion'],
    'fields': ID_RULES + [
        ('ManifestType', {'const': 'installer'}),
        ('InstallerType', {'enum': INSTALLER_TYPES}),
        ('Scope', {'enum': ['user', 'machine']}),
        ('UpgradeBehavior', {'enum': ['install', 'uninstallPrevious', 'deny']}),
        ('ProductCode', {'length': (1, 255)}),
    ]}
LOCALE_MANIFEST = {
    'required': ['PackageIdentifier', 'PackageVersion', 'PackageLocale', 'Publisher', 'PackageName', 'License',
                 'ShortDescription', 'ManifestType', 'ManifestVersion'],
    'fields': ID_RULES + [
        ('ManifestType', {'const': 'defaultLocale'}),
        ('PackageLocale', {'pattern': LOCALE, 'length': (1, 20)}),
        ('Publisher', {'length': (2, 256)}), ('PackageName', {'length': (2, 256)}),
        ('License', {'length': (3, 512)}), ('ShortDescription', {'length': (3, 256)}),
        ('PackageUrl', {'pattern': URL, 'length': (1, 2048)}),
    ]}
VERSION_MANIFEST = {
    'required': ['PackageIdentifier', 'PackageVersion', 'DefaultLocale', 'ManifestType', 'ManifestVersion'],
    'fields': ID_RULES + [('ManifestType', {'const': 'version'}), ('DefaultLocale', {'pattern': LOCALE})]}


def check_value(where, value, rule, problems):
    if 'const' in rule and value != rule['const']:
        problems.append(f'{where}: {value!r} is not {rule["const"]!r}')
    if 'enum' in rule and value not in rule['enum']:
        problems.append(f'{where}: {value!r} is not one of {rule["enum"]}')
    if 'pattern' in rule and not (isinstance(value, str) and re.search(rule['pattern'], value)):
        problems.append(f'{where}: {value!r} does not match {rule["pattern"]}')
    if 'length' in rule:
        low, high = rule['length']
        if not isinstance(value, str) or not low <= len(value) <= high:
            problems.append(f'{where}: {value!r} is not a string of {low} to {high} characters')


def check_manifest(name, doc, rules, problems):
    if not isinstance(doc, dict):
        problems.append(f'{name}: not a mapping')
        return
    for field in rules['required']:
        if field not in doc:
            problems.append(f'{name}: {field} is required')
    for field, rule in rules['fields']:
        if field in doc:
            check_value(f'{name}: {field}', doc[field], rule, problems)


def check_installer_details(name, doc, problems):
    switches = doc.get('InstallerSwitches', {})
    for key, value in switches.items():
        if key not in ('Silent', 'SilentWithProgress', 'Interactive', 'InstallLocation', 'Log', 'Upgrade', 'Custom'):
            problems.append(f'{name}: InstallerSwitches.{key} is not a switch winget knows')
        check_value(f'{name}: InstallerSwitches.{key}', value, {'length': (1, 2048 if key == 'Custom' else 512)}, problems)
    for mode in doc.get('InstallModes', []):
        check_value(f'{name}: InstallModes', mode, {'enum': ['interactive', 'silent', 'silentWithProgress']}, problems)
    codes = doc.get('ExpectedReturnCodes', [])
    if len(codes) > 128:
        problems.append(f'{name}: more than 128 ExpectedReturnCodes')
    for entry in codes:
        code = entry.get('InstallerReturnCode')
        if not isinstance(code, int) or code == 0 or not -2147483648 <= code <= 4294967295:
            problems.append(f'{name}: InstallerReturnCode {code!r}')
        check_value(f'{name}: ReturnResponse', entry.get('ReturnResponse'), {'enum': RESPONSES}, problems)
    for entry in doc.get('AppsAndFeaturesEntries', []):
        for field, high in (('DisplayName', 256), ('Publisher', 256), ('DisplayVersion', 128), ('ProductCode', 255)):
            if field in entry:
                check_value(f'{name}: AppsAndFeaturesEntries.{field}', entry[field], {'length': (1, high)}, problems)
    installers = doc.get('Installers', [])
    if not 1 <= len(installers) <= 1024:
        problems.append(f'{name}: Installers holds {len(installers)}')
    for one in installers:
        for field in ('Architecture', 'InstallerUrl', 'InstallerSha256'):
            if field not in one:
                problems.append(f'{name}: Installers: {field} is required')
        check_value(f'{name}: Architecture', one.get('Architecture'), {'enum': ['x86', 'x64', 'arm', 'arm64', 'neutral']}, problems)
        check_value(f'{name}: InstallerUrl', one.get('InstallerUrl'), {'pattern': URL, 'length': (1, 2048)}, problems)
        check_value(f'{name}: InstallerSha256', str(one.get('InstallerSha256')), {'pattern': SHA256}, problems)


def validate(folder):
    """The problems of the metadata in `folder`, and the parsed files."""
    problems = []
    files = sorted(os.listdir(folder))
    installer = [f for f in files if f.endswith('.installer.yaml')]
    if len(installer) != 1:
        return [f'one installer manifest expected, found {installer}'], {}
    package_id = installer[0][:-len('.installer.yaml')]
    docs = {}
    for kind, suffix, rules in (('installer', '.installer.yaml', INSTALLER),
                                ('locale', '.locale.en-US.yaml', LOCALE_MANIFEST),
                                ('version', '.yaml', VERSION_MANIFEST)):
        path = os.path.join(folder, package_id + suffix)
        if not os.path.exists(path):
            problems.append(f'{package_id + suffix} is missing')
            continue
        docs[kind] = yaml.safe_load(open(path, encoding='utf-8'))
        check_manifest(package_id + suffix, docs[kind], rules, problems)
        if docs[kind].get('PackageIdentifier') != package_id:
            problems.append(f'{package_id + suffix}: its PackageIdentifier is not its file name\'s')
    if 'installer' in docs:
        check_installer_details(installer[0], docs['installer'], problems)
    return problems, docs


def main():
    folder, setup = sys.argv[1:3]
    problems, docs = validate(folder)
    # The validator itself: a manifest with faults must be refused field by field.
    bad = dict(docs['installer'], PackageIdentifier='No Dots', InstallerType='setup', Scope='everyone')
    bad['ExpectedReturnCodes'] = [{'InstallerReturnCode': 0, 'ReturnResponse': 'restart'}]
    found = []
    check_manifest('bad', bad, INSTALLER, found)
    check_installer_details('bad', bad, found)
    for field in ('PackageIdentifier', 'InstallerType', 'Scope', 'InstallerReturnCode', 'ReturnResponse'):
        assert any(field in p for p in found), f'the rules do not catch a bad {field}: {found}'

    installer, locale = docs['installer'], docs['locale']
    sha = hashlib.sha256(open(setup, 'rb').read()).hexdigest().upper()
    if installer['Installers'][0]['InstallerSha256'].upper() != sha:
        problems.append('InstallerSha256 is not the setup\'s')
    switches = installer['InstallerSwitches']
    want = {'Silent': '/Q', 'SilentWithProgress': '/Q', 'InstallLocation': '/D="<INSTALLPATH>"', 'Log': '/L="<LOGPATH>"'}
    if switches != want:
        problems.append(f'InstallerSwitches {switches}')
    codes = {c['InstallerReturnCode']: c['ReturnResponse'] for c in installer['ExpectedReturnCodes']}
    if codes.get(3010) != 'rebootRequiredToFinish' or codes.get(1618) != 'installInProgress':
        problems.append(f'ExpectedReturnCodes {codes}: the restart and in-use codes are missing')
    entry = installer['AppsAndFeaturesEntries'][0]
    if entry['DisplayName'] != locale['PackageName'] or entry['Publisher'] != locale['Publisher'] or \
            entry['DisplayVersion'] != installer['PackageVersion'] or entry['ProductCode'] != installer['ProductCode']:
        problems.append(f'AppsAndFeaturesEntries {entry} disagrees with the manifests')

    intune = json.load(open(os.path.join(folder, 'intune.json')))
    rule = intune['detectionRules'][0]
    if not rule['keyPath'].endswith('\\Uninstall\\' + installer['ProductCode']) or \
            rule['detectionValue'] != installer['PackageVersion'] or rule['valueName'] != 'DisplayVersion':
        problems.append(f'the Intune detection rule {rule}')
    returns = {c['returnCode']: c['type'] for c in intune['returnCodes']}
    if returns != {0: 'success', 3010: 'softReboot', 1618: 'retry', 1602: 'failed', 1603: 'failed'}:
        problems.append(f'the Intune return codes {returns}')
    choco = open(os.path.join(folder, 'chocolateyinstall.ps1')).read()
    for part in (f"-Checksum '{sha}'", "-SilentArgs '/Q'", f"-Url '{installer['Installers'][0]['InstallerUrl']}'",
                 '-ValidExitCodes @(0, 3010)'):
        if part not in choco:
            problems.append(f'the Chocolatey line has no {part}')
    for p in problems:
        print('FAIL:', p)
    print(json.dumps({'id': installer['PackageIdentifier'], 'problems': len(problems)}))
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
