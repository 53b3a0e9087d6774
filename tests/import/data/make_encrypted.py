#!/usr/bin/env python3
# Writes the encrypted fixtures of the import tests with an implementation
# independent of Korvane's (python3-cryptography). Run once from this folder;
# the files it writes are committed. Hosts are loopback or under .invalid.
import base64
import hashlib
import os

from cryptography.hazmat.primitives import hashes, padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.pbkdf2 import PBKDF2HMAC


def remmina(secret, text):
    data = text.encode()
    data += b"\0" * (-len(data) % 8)
    enc = Cipher(algorithms.TripleDES(secret[:24]), modes.CBC(secret[24:32])).encryptor()
    return base64.b64encode(enc.update(data) + enc.finalize()).decode()


def gcm(password, text, iterations=1000):
    salt = os.urandom(16)
    nonce = os.urandom(16)
    key = PBKDF2HMAC(hashes.SHA1(), 32, salt, iterations).derive(password.encode())
    return base64.b64encode(salt + nonce + AESGCM(key).encrypt(nonce, text.encode(), salt)).decode()


def cbc(password, text):
    iv = os.urandom(16)
    padder = padding.PKCS7(128).padder()
    data = padder.update(text.encode()) + padder.finalize()
    enc = Cipher(algorithms.AES(hashlib.md5(password.encode()).digest()), modes.CBC(iv)).encryptor()
    return base64.b64encode(iv + enc.update(data) + enc.finalize()).decode()


def write(name, text):
    with open(name, "w", encoding="utf-8") as f:
        f.write(text)


# Remmina: the pref's secret and a profile with a password under it.
secret = os.urandom(32)
os.makedirs("remmina", exist_ok=True)
write("remmina/remmina.pref", "[remmina_pref]\nsecret=%s\nsave_view_mode=true\n" % base64.b64encode(secret).decode())
write("remmina/encrypted.remmina",
      "[remmina]\nname=Encrypted\nprotocol=SSH\nserver=127.0.0.1:2222\nusername=admin\n"
      "password=%s\ngroup=Lab\n" % remmina(secret, "pa55 wörd, sixteen+"))

# mRemoteNG: the same tree under each way of encrypting it.
NODES = """
  <Node Name="Datacentre" Type="Container" Expanded="true" Username="dcadmin" Password="{dcpw}" Port="22" InheritUsername="false" InheritPassword="false" InheritPort="false">
    <Node Name="Racks" Type="Container" Username="rackadmin" InheritUsername="false" InheritPassword="true" InheritPort="false" Port="2200">
      <Node Name="web1" Type="Connection" Protocol="SSH2" Hostname="web1.invalid" Port="22" Username="" Password="" InheritUsername="true" InheritPassword="true" InheritPort="true" />
      <Node Name="db1" Type="Connection" Protocol="SSH1" Hostname="127.0.0.1" Port="2022" Username="dbuser" Password="{ownpw}" InheritUsername="false" InheritPassword="false" InheritPort="false" />
    </Node>
    <Node Name="desk" Type="Connection" Protocol="RDP" Hostname="desk.invalid" Port="3389" Username="" Domain="LAB" Password="" InheritUsername="true" InheritPassword="true" InheritPort="false" InheritDomain="false" />
  </Node>
  <Node Name="switch" Type="Connection" Protocol="Telnet" Hostname="switch.invalid" Port="23" Username="" Password="" />
  <Node Name="top" Type="Connection" Protocol="SSH2" Hostname="::1" Port="22" Username="root" Password="" />
"""

def nodes(enc, password):
    return NODES.format(dcpw=enc(password, "dc-pässword"), ownpw=enc(password, "db password"))


def connections(attrs, body):
    return ('<?xml version="1.0" encoding="utf-8"?>\n'
            '<mrng:Connections xmlns:mrng="http://mremoteng.org" Name="Connections" Export="false" %s>%s</mrng:Connections>\n'
            % (attrs, body))


os.makedirs("mremoteng", exist_ok=True)
GCM = 'EncryptionEngine="AES" BlockCipherMode="GCM" KdfIterations="%d" FullFileEncryption="%s" Protected="%s" ConfVersion="2.6"'
write("mremoteng/gcm-default.xml",
      connections(GCM % (1000, "false", gcm("mR3m", "ThisIsNotProtected")), nodes(gcm, "mR3m")))
write("mremoteng/gcm-custom.xml",
      connections(GCM % (5000, "false", gcm("Correct horse", "ThisIsProtected", 5000)),
                  nodes(lambda p, t: gcm(p, t, 5000), "Correct horse")))
write("mremoteng/gcm-full-file.xml",
      connections(GCM % (1000, "true", gcm("mR3m", "ThisIsNotProtected")), gcm("mR3m", nodes(gcm, "mR3m"))))
write("mremoteng/cbc-old.xml",
      connections('Protected="%s" ConfVersion="2.5"' % cbc("mR3m", "ThisIsNotProtected"), nodes(cbc, "mR3m")))
