#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into fuzz/corpus/<target>/.

Run from anywhere: python3 fuzz/make_corpus.py. Needs only the openssl command for the RSA keys
and blocks. Files of the same name are overwritten; files the fuzzer found (named after their
fault) are left alone.
"""
import base64
import json
import os
import pathlib
import re
import subprocess
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent / "corpus"


def write(target, name, content):
    folder = ROOT / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(content if isinstance(content, bytes) else content.encode())


def rsa_key(bits):
    """n, e, d, p, q of a fresh OpenSSL key, as integers, and its PEM text."""
    pem = subprocess.run(["openssl", "genrsa", str(bits)], capture_output=True, check=True).stdout
    text = subprocess.run(["openssl", "rsa", "-noout", "-text"], input=pem, capture_output=True,
                          check=True).stdout.decode()
    numbers = {}
    for name, label in [("n", "modulus"), ("d", "privateExponent"), ("p", "prime1"), ("q", "prime2")]:
        block = re.search(label + r":\s*\n((?:\s+[0-9a-f:]+\n)+)", text).group(1)
        numbers[name] = int(re.sub(r"[\s:]", "", block), 16)
    numbers["e"] = int(re.search(r"publicExponent: (\d+)", text).group(1))
    return numbers, pem


def oaep_blocks(pem, message, chunk):
    """RSA-OAEP (SHA-1) blocks of the message, `chunk` bytes each, made by openssl."""
    out = b""
    with tempfile.TemporaryDirectory() as tmp:
        key = pathlib.Path(tmp, "key.pem")
        key.write_bytes(pem)
        for i in range(0, len(message), chunk):
            out += subprocess.run(["openssl", "pkeyutl", "-encrypt", "-inkey", str(key), "-pkeyopt",
                                   "rsa_padding_mode:oaep"], input=message[i:i + chunk],
                                  capture_output=True, check=True).stdout
    return out


def be(number):
    return number.to_bytes((number.bit_length() + 7) // 8, "big")


def field(number_bytes):
    return len(number_bytes).to_bytes(2, "big") + number_bytes


def compact(value):
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False)


def b64(data):
    return base64.b64encode(data).decode()


def gdt_line(field_id, content, declared=None):
    """One GDT line with CR LF; the length digits counted from the bytes unless declared."""
    return b"%03d" % (declared if declared is not None else len(content) + 9) + field_id + content + b"\r\n"


def gdt_seeds():
    """Requests as practice software writes them, and the faults real files show."""
    def request(body, charset=b"3"):
        lines = gdt_line(b"8315", b"SCHLAFTB") + gdt_line(b"8316", b"PRAX_EDV")
        if charset:
            lines += gdt_line(b"9206", charset)
        lines += gdt_line(b"9218", b"02.10") + body
        head = gdt_line(b"8000", b"6302")
        return head + gdt_line(b"8100", b"%05d" % (len(head) + 14 + len(lines))) + lines

    patient = (gdt_line(b"3000", b"4711") + gdt_line(b"3101", b"M\xfcller") + gdt_line(b"3102", b"Anna")
               + gdt_line(b"3103", b"14031961") + gdt_line(b"3110", b"2") + gdt_line(b"8402", b"ALLG00"))
    good = request(patient)
    seeds = {
        "latin1": good,
        "cp437": request(patient.replace(b"\xfc", b"\x81"), b"2"),
        "din66003": request(patient.replace(b"\xfc", b"}"), b"1"),
        "no_charset": request(patient.replace(b"\xfc", b"\x81"), b""),
        "utf8": request(patient.replace(b"0153101M\xfc", b"0163101M\xc3\xbc")),
        "bare_lf": good.replace(b"\r\n", b"\n"),
        "last_line_end_missing": good[:-2],
        "lengths_wrong": good.replace(b"0133000", b"0143000").replace(b"8100", b"81009"),
        "line_break_in_content": request(gdt_line(b"9901", b"ab", 19) + b"cdefgh\r\n" + patient),
        "two_records": good + good,
        "gdt_3_0": gdt_line(b"8000", b"6302") + gdt_line(b"8200", b"Obj_Patient") + patient + gdt_line(b"8201", b"7"),
        "result_record": good.replace(b"80006302", b"80006310"),
        "long_ids": request(gdt_line(b"8316", b"CGM TURBOMED") + patient),
        "text": b"Patient: Anna M\xfcller\r\n",
    }
    for name, content in seeds.items():
        write("gdt_request", name, content)


def main():
    # Hull texts: what the exporting app writes, and near misses.
    long_data = b64(bytes(range(256)) * 2)
    hulls = {
        "asymmetric": compact({"version": "4", "data": long_data, "encryptionType": "asymmetric"}),
        "symmetric": compact({"version": "3", "data": long_data, "encryptionType": "symmetric"}),
        "type_null": compact({"version": "3", "data": long_data, "encryptionType": None}),
        "type_missing": compact({"version": "3", "data": "QUJD"}),
        "type_unknown": compact({"version": "4", "data": "QUJD", "encryptionType": "rot13"}),
        "data_not_base64": compact({"version": "4", "data": "QUJ!", "encryptionType": "asymmetric"}),
        "data_a_number": '{"version":"4","data":12,"encryptionType":"asymmetric"}',
        "escaped_long_string": '{"version":"4","data":"' + "\\/" * 150 + '","encryptionType":"symmetric"}',
        "member_twice": '{"version":"3","data":"' + long_data + '","data":"' + long_data[:300] + '"}',
        "nested_long_strings": '[{"a":["' + long_data + '"]},"' + long_data + '",{"' + "k" * 300 + '":1}]',
        "not_an_object": '["version","data"]',
        "unterminated": '{"version":"4","data":"' + long_data,
    }
    for name, text in hulls.items():
        write("hull_json", name, text)
        write("nocta_hull", name, text)

    for name, text in {"empty": "", "one_byte": "QQ==", "two_bytes": "QUI=", "three_bytes": "QUJD",
                       "bad_character": "QU!D", "padding_only": "====", "padding_inside": "QQ==QUJD",
                       "short": "QUJ", "long": long_data}.items():
        write("base64", name, text)

    numbers, pem = rsa_key(1024)
    n, d, p, q = (be(numbers[k]) for k in ("n", "d", "p", "q"))
    key = field(n) + field(d) + field(p) + field(q)
    message = bytes(range(200))
    blocks = oaep_blocks(pem, message, 128 - 42)
    write("rsa_blocks", "two_full_blocks_and_a_short_one", key + blocks)
    write("rsa_blocks", "one_block", key + oaep_blocks(pem, b"Schlaftagebuch", 86))
    write("rsa_blocks", "no_blocks", key)
    write("rsa_blocks", "partial_block", key + blocks[:-5])
    write("rsa_blocks", "block_flipped", key + blocks[:10] + bytes([blocks[10] ^ 1]) + blocks[11:])
    write("rsa_blocks", "p_times_q_not_n", field(n) + field(d) + field(p) + field(p) + blocks)
    write("rsa_blocks", "tiny_key", field(b"\x06") + field(b"\x05") + field(b"\x03") + field(b"\x02") + b"\x01")

    small, _ = rsa_key(512)
    public_record = b64(compact({"e": str(small["e"]), "n": str(small["n"])}).encode())
    private_record = b64(compact({"e": str(small["d"]), "n": str(small["n"]), "p": str(small["p"]),
                                  "q": str(small["q"])}).encode())
    records = {
        "public_record": public_record,
        "private_record": private_record,
        "backup": compact({"private_key": private_record, "public_key": public_record}),
        "backup_halves_swapped": compact({"private_key": public_record, "public_key": private_record}),
        "record_not_an_object": b64(b"[1,2]"),
        "record_member_a_number": b64(b'{"e":65537,"n":"33"}'),
        "record_three_members": b64(b'{"e":"3","n":"33","x":"1"}'),
        "record_not_decimal": b64(b'{"e":"0x3","n":"33"}'),
        "record_p_times_q_not_n": b64(b'{"e":"7","n":"35","p":"5","q":"11"}'),
        "backup_not_json": "{private_key:",
    }
    for name, text in records.items():
        write("key_records", name, text)

    def token(claims):
        part = lambda value: base64.urlsafe_b64encode(value).rstrip(b"=").decode()
        return part(b'{"alg":"HS256","typ":"JWT"}') + "." + part(compact(claims).encode()) + ".c2ln"

    record = {"collectionId": "_pb_users_auth_", "collectionName": "users", "id": "u1",
              "email": "arzt@example.org", "name": "Dr. Muster", "sponsored_by": "s1", "verified": True}
    answers = {
        "sign_in": (200, compact({"record": record, "token": token({"id": "u1", "exp": 4102444800})})),
        "sign_in_exp_as_text": (200, compact({"record": record, "token": token({"exp": "4102444800"})})),
        "record": (200, compact(record)),
        "sponsor": (200, compact({"id": "s1", "collectionId": "pbc_1", "ad_img": "bild.png"})),
        "empty": (204, ""),
        "login_failed": (400, compact({"data": {}, "message": "Failed to authenticate.", "status": 400})),
        "expired": (401, compact({"data": {}, "message": "Missing or invalid authentication.", "status": 401})),
        "bad_gateway_html": (502, "<html><body>Bad Gateway</body></html>"),
        "server_error_empty": (500, ""),
        "html_with_200": (200, "<html>Wartung</html>"),
        "not_utf8": (200, b"\xff\xfe{\"token\":\"t\"}"),
        "record_a_list": (200, compact({"token": "t", "record": []})),
    }
    for name, (status, body) in answers.items():
        write("api_answer", name, status.to_bytes(2, "big") + (body if isinstance(body, bytes) else body.encode()))

    settings = compact({"selectedDirectory": "/home/arzt/Dokumente", "openAfterExport": True})
    preferences = {
        "settings": compact({"dormelo.user_settings": settings, "dormelo.public_key": public_record}),
        "empty": "",
        "a_list": "[1,2]",
        "value_not_text": '{"dormelo.user_settings":{"a":1},"other.key":"x"}',
        "not_json": '{"dormelo.user_settings":',
        "nested": '{"dormelo.a":[[[[{"b":null}]]]],"dormelo.b":"\\u00fc\\ud83d\\ude00"}',
    }
    for name, text in preferences.items():
        write("preferences", name, text)

    def request(method, path, body=None, token=False):
        head = f"{method} {path} HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        if token:
            head += "Authorization: @TOKEN@\r\n"
        if body is None:
            return head + "\r\n"
        return head + f"Content-Type: application/json\r\nContent-Length: {len(body)}\r\n\r\n{body}"

    users = "/api/collections/users"
    requests = {
        "health": request("GET", "/api/health"),
        "sign_in_wrong_password": request("POST", users + "/auth-with-password",
                                          compact({"identity": "arzt@example.org", "password": "falsch-123"})),
        "sign_in_not_json": request("POST", users + "/auth-with-password", "{identity"),
        "refresh": request("POST", users + "/auth-refresh", token=True),
        "refresh_without_body_length": f"POST {users}/auth-refresh HTTP/1.1\r\nAuthorization: @TOKEN@\r\n\r\n",
        "view_own_record": request("GET", users + "/records/@ID@", token=True),
        "view_sponsor": request("GET", "/api/collections/sponsors/records/@SPONSOR@"),
        "update_profile": request("PATCH", users + "/records/@ID@",
                                  compact({"name": "Dr. Muster", "publicKey": public_record}), token=True),
        "update_managed_field": request("PATCH", users + "/records/@ID@", compact({"verified": False}),
                                        token=True),
        "register_short_password": request("POST", users + "/records",
                                           compact({"email": "neu@example.org", "password": "kurz",
                                                    "passwordConfirm": "kurz"})),
        "request_verification": request("POST", users + "/request-verification",
                                        compact({"email": "arzt@example.org"})),
        "confirm_verification_bad_token": request("POST", users + "/confirm-verification",
                                                  compact({"token": "a.b.c"})),
        "request_password_reset_not_email": request("POST", users + "/request-password-reset",
                                                    compact({"email": "keine-adresse"})),
        "confirm_password_reset_mismatch": request("POST", users + "/confirm-password-reset",
                                                   compact({"token": "@TOKEN@", "password": "neu-12345",
                                                            "passwordConfirm": "anders-123"})),
        "download_file": request("GET", "/api/files/sponsors/@SPONSOR@/@FILE@"),
        "chunked_body": f"POST {users}/request-verification HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
                        "5\r\n{\"ema\r\n0\r\n\r\n",
        "unknown_route": request("DELETE", "/api/collections/users/records/@ID@", token=True),
        "garbage_request_line": "GET\r\n\r\n",
    }
    for name, text in requests.items():
        write("local_backend", name, text)

    gdt_seeds()


if __name__ == "__main__":
    main()
