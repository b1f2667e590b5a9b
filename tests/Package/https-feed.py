#!/usr/bin/env python3
"""Serves a folder over HTTPS on 127.0.0.1, as an update feed's host does.

    https-feed.py FOLDER CERTIFICATE KEY PORT
"""
import functools
import http.server
import ssl
import sys

folder, certificate, key, port = sys.argv[1:5]
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=folder)
server = http.server.HTTPServer(("127.0.0.1", int(port)), handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(certificate, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
server.serve_forever()
