"""What a Windows executable says about itself, read from its bytes on Linux: the DLLs it
imports, its subsystem, and its resources (the version block, the manifest, the icon group).

Only what the checks need of the PE format (Microsoft's "PE Format" and "VS_VERSIONINFO"
pages); a malformed file raises ValueError.
"""

import struct

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
SUBSYSTEM_GUI = 2
TERMINAL_SERVER_AWARE = 0x8000  # a DllCharacteristics bit


class PE:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("no MZ header")
        pe = self._u32(0x3C)
        if data[pe : pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
        optional = pe + 24
        if self._u16(optional) != 0x20B:
            raise ValueError("not a 64-bit (PE32+) image")
        self.subsystem = self._u16(optional + 68)
        self.dll_characteristics = self._u16(optional + 70)
        directories = optional + 112
        self._dirs = [struct.unpack_from("<II", data, directories + 8 * i) for i in range(16)]
        table = optional + optional_size
        self._sections = []
        for i in range(sections):
            name, vsize, rva, rsize, raw = struct.unpack_from("<8sIIII", data, table + 40 * i)
            self._sections.append((rva, max(vsize, rsize), raw))

    def _u16(self, at):
        return struct.unpack_from("<H", self.data, at)[0]

    def _u32(self, at):
        return struct.unpack_from("<I", self.data, at)[0]

    def offset(self, rva):
        for start, size, raw in self._sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise ValueError(f"address {rva:#x} is in no section")

    def _string(self, at):
        return self.data[at : self.data.index(b"\0", at)].decode("ascii")

    def imports(self):
        """The names of the DLLs the image loads, as written."""
        rva, size = self._dirs[1]
        names = []
        if size == 0:
            return names
        at = self.offset(rva)
        while True:
            lookup, _, _, name, thunks = struct.unpack_from("<IIIII", self.data, at)
            if lookup == 0 and name == 0 and thunks == 0:
                return names
            names.append(self._string(self.offset(name)))
            at += 20

    # -------------------------------------------------------------- resources

    def _resource_dir(self, at, base):
        """[(id or name, is_directory, offset)] of one directory of the resource tree."""
        named, numbered = struct.unpack_from("<12xHH", self.data, at)
        entries = []
        for i in range(named + numbered):
            key, target = struct.unpack_from("<II", self.data, at + 16 + 8 * i)
            if key & 0x80000000:
                length = self._u16(base + (key & 0x7FFFFFFF))
                start = base + (key & 0x7FFFFFFF) + 2
                key = self.data[start : start + 2 * length].decode("utf-16-le")
            entries.append((key, bool(target & 0x80000000), base + (target & 0x7FFFFFFF)))
        return entries

    def resources(self, kind):
        """{(name, language): bytes} of every resource of one type."""
        rva, size = self._dirs[2]
        if size == 0:
            return {}
        base = self.offset(rva)
        found = {}
        for type_key, _, names_at in self._resource_dir(base, base):
            if type_key != kind:
                continue
            for name, _, langs_at in self._resource_dir(names_at, base):
                for lang, _, entry in self._resource_dir(langs_at, base):
                    data_rva, data_size = struct.unpack_from("<II", self.data, entry)
                    start = self.offset(data_rva)
                    found[(name, lang)] = self.data[start : start + data_size]
        return found


def _align4(n):
    return (n + 3) & ~3


def _version_node(block, at):
    """One node of a VS_VERSIONINFO tree: (key, value bytes, is_text, children, end)."""
    length, value_length, is_text = struct.unpack_from("<HHH", block, at)
    if length < 6 or at + length > len(block):
        raise ValueError("version node runs past its block")
    end = at + length
    key_end = at + 6
    while block[key_end : key_end + 2] != b"\0\0":
        key_end += 2
    key = block[at + 6 : key_end].decode("utf-16-le")
    value_at = _align4(key_end + 2)
    value_size = 2 * value_length if is_text else value_length
    value = block[value_at : value_at + value_size]
    children = []
    child = _align4(value_at + value_size)
    while child < end:
        node = _version_node(block, child)
        children.append(node)
        child = _align4(node[4])
    return key, value, is_text, children, end


def read_version(block):
    """The fixed part and the texts of a version resource:
    {"file": (a, b, c, d), "product": (...), "strings": {table: {key: text}},
     "translations": [(language, code page)]}."""
    key, fixed, _, children, _ = _version_node(block, 0)
    if key != "VS_VERSION_INFO" or len(fixed) != 52:
        raise ValueError("not a VS_VERSION_INFO block")
    signature, _, fms, fls, pms, pls = struct.unpack_from("<IIIIII", fixed)
    if signature != 0xFEEF04BD:
        raise ValueError("no VS_FIXEDFILEINFO signature")

    def four(ms, ls):
        return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)

    result = {"file": four(fms, fls), "product": four(pms, pls), "strings": {}, "translations": []}
    for child_key, _, _, grandchildren, _ in children:
        if child_key == "StringFileInfo":
            for table, _, _, strings, _ in grandchildren:
                result["strings"][table] = {
                    name: value.decode("utf-16-le").rstrip("\0") for name, value, _, _, _ in strings
                }
        elif child_key == "VarFileInfo":
            for _, value, _, _, _ in grandchildren:
                for i in range(0, len(value), 4):
                    result["translations"].append(struct.unpack_from("<HH", value, i))
    return result


def icon_group_sizes(group):
    """The pixel sizes (width, height, bits) an RT_GROUP_ICON lists."""
    reserved, kind, count = struct.unpack_from("<HHH", group)
    if reserved != 0 or kind != 1:
        raise ValueError("not an icon group")
    sizes = []
    for i in range(count):
        width, height, _, _, _, bits = struct.unpack_from("<BBBBHH", group, 6 + 14 * i)
        sizes.append((width or 256, height or 256, bits))
    return sizes
